/*
 * Tests the start-up helpers: cutting the program path down to its folder, joining the arguments
 * into the command string, aligning the clock to a wall-clock second, registering the keyboard and
 * the mouse as input devices, and scanning and dispatching the event timer table. Each test calls
 * a unit directly and checks the globals it leaves behind. The timer table is shared, so the timer
 * tests call init_event_timers at the start and again at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "app/startup.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/event_timers.h"
#include "core/input_devices.h"
#include "values/rt_string.h"

namespace {

// The copy gets an explicit NUL so that cut_path_to_directory can write into it in place.
// Rebuilding the result from c_str() stops at the first NUL, so any terminator the cut writes ends
// the returned text.
std::string cut(const char* path) {
    std::string buffer(path);
    buffer.push_back(0);
    cut_path_to_directory(buffer.data());
    return std::string(buffer.c_str());
}

// '\\' and '/' are dropped along with the file name, but a drive colon stays ("C:prog.exe" gives
// "C:"). In "a:b/c" the '/' comes last, so it decides the cut. A name with no separator is
// returned whole, and "/flyby" leaves an empty string.
TEST(Startup, WorkingDirectoryIsCutAtTheLastSeparator) {
    EXPECT_EQ(cut("C:\\x\\y\\prog.exe"), "C:\\x\\y");
    EXPECT_EQ(cut("C:prog.exe"), "C:");
    EXPECT_EQ(cut("/usr/local/bin/flyby"), "/usr/local/bin");
    EXPECT_EQ(cut("prog"), "prog");
    EXPECT_EQ(cut("/flyby"), "");
    EXPECT_EQ(cut("a:b/c"), "a:b");
    EXPECT_EQ(cut(""), "");
}

// build_command_string returns an RtString, so the string system is initialised before each test.
class CommandString : public ::testing::Test {
protected:
    void SetUp() override { init_string_system(); }
    // The text is read by its length field, not up to a terminator.
    static std::string text(const RtString* s) {
        return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
    }
};

// argv[0] is never part of the result, and a count of 0 or 1 gives an empty string. "b c" is not
// quoted. Empty arguments still add their separators: {"", "\"x\"", ""} gives " \"x\" ".
TEST_F(CommandString, JoinsArgumentsWithSingleSpacesAndNoQuoting) {
    char prog[] = "flyby", a[] = "a", bc[] = "b c", empty[] = "", q[] = "\"x\"";
    char* none[] = {prog, nullptr};
    EXPECT_EQ(build_command_string(1, none)->length, 0);
    EXPECT_EQ(build_command_string(0, none)->length, 0);
    char* two[] = {prog, a, bc, nullptr};
    EXPECT_EQ(text(build_command_string(3, two)), "a b c");
    char* odd[] = {prog, empty, q, empty, nullptr};
    EXPECT_EQ(text(build_command_string(4, odd)), " \"x\" ");
}

TEST_F(CommandString, ManyArgumentsKeepTheirOrder) {
    std::vector<std::string> words;
    std::vector<char*> argv{const_cast<char*>("flyby")};
    std::string expected;
    for (int i = 0; i < 500; ++i) words.push_back("w" + std::to_string(i));
    // Every word is in place before any pointer is taken, so no later growth of words can move the
    // text that argv points to.
    for (auto& w : words) {
        argv.push_back(w.data());
        if (!expected.empty()) expected += ' ';
        expected += w;
    }
    EXPECT_EQ(text(build_command_string(static_cast<int>(argv.size()), argv.data())), expected);
}

// Seconds of the fine wall clock (time() may follow a coarser one).
std::time_t wall_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::time_t>(ts.tv_sec);
}

// align_clock waits for a second boundary, so the clock read afterwards is later than the one
// before, and by at most 2 s. The read after may land just past one more boundary, so the
// reference can equal the day time of either after or after - 1.
TEST(Startup, ClockAlignmentLandsOnASecondBoundary) {
    std::time_t before = wall_seconds();
    align_clock();
    std::time_t after = wall_seconds();
    EXPECT_GT(after, before);
    EXPECT_LE(after - before, 2);
    // The reference is the time of day at the boundary, a whole second.
    EXPECT_EQ(day_ms_at_start % 1000, 0);
    EXPECT_GE(day_ms_at_start, 0);
    EXPECT_LT(day_ms_at_start, 86400000);
    EXPECT_TRUE(day_ms_at_start == day_ms_of(after) || day_ms_at_start == day_ms_of(after - 1));
    // The derived time of day starts at the reference.
    uint32_t tod = time_of_day_ms();
    // The distance is taken modulo one day so that a reference just before midnight still matches.
    // For a reference of 86399000 and a tod of 500: (500 + 86400000 - 86399000) % 86400000 = 1500,
    // which is under 2000.
    EXPECT_LT((tod + 86400000u - static_cast<uint32_t>(day_ms_at_start)) % 86400000u, 2000u);
}

// The derived time of day follows the fine wall clock from the boundary on: within the
// millisecond the two clocks round to (a coarse clock would put it a tick late). A loaded
// machine may pause the thread at the wrong moment, so the best of three alignments counts.
TEST(Startup, TheDerivedTimeOfDayFollowsTheWallClock) {
    int64_t best = INT64_MAX;
    // The loop stops early once one attempt comes within 2 ms.
    for (int attempt = 0; attempt < 3 && best > 2; ++attempt) {
        align_clock();
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        const uint32_t tod = time_of_day_ms();
        const int64_t wall = int64_t(day_ms_of(ts.tv_sec)) + ts.tv_nsec / 1000000;
        const int64_t apart = (wall - int64_t(tod) + 86400000) % 86400000;
        // This is the distance around the day in either direction. For wall 10 and tod 86399995,
        // apart is (10 - 86399995 + 86400000) % 86400000 = 15, and the minimum of 15 and 86399985
        // is 15.
        best = std::min(best, std::min(apart, 86400000 - apart));
    }
    EXPECT_LE(best, 2) << "ms between the derived time of day and the wall clock";
}

// Slot 0 is left not present, the keyboard sits at 1 and the mouse at 2. The loop checks both of
// the mouse's 32-byte history records, 64 bytes in all, for zeros.
TEST(Startup, InputDevicesAreRegisteredAsKeyboardAndMouse) {
    register_input_devices();
    EXPECT_EQ(input_device_count, 2);
    const InputDevice& k = input_devices[1];
    EXPECT_EQ(k.kind, 2);
    EXPECT_STREQ(k.description, "[KEYBOARD][BUTTON]");
    EXPECT_EQ(k.button_count, 512);
    EXPECT_EQ(k.state_record_size, 520);
    EXPECT_STREQ(k.name, "Keyboard");
    const InputDevice& m = input_devices[2];
    EXPECT_EQ(m.kind, 3);
    EXPECT_STREQ(m.description, "[MOUSE][BUTTON][AXIS][WHEEL]");
    EXPECT_EQ(m.state_record_size, 32);
    EXPECT_EQ(m.axis_count, 2);
    EXPECT_EQ(m.wheel_count, 3);
    EXPECT_EQ(m.state_capacity, 2);
    EXPECT_EQ(m.state_count, 2);
    EXPECT_EQ(input_devices[0].present, 0);
    for (int i = 0; i < m.state_record_size * 2; ++i) ASSERT_EQ(m.state_history[i], 0);
}

// After init, entry 0 is in use but has no handler, so even a scan at 1000 s marks nothing
// pending.
TEST(EventTimers, TheProgramTimerNeverFiresWithoutAHandler) {
    init_event_timers();
    EXPECT_EQ(event_timers[0].in_use, 1);
    scan_event_timers(1000.0);
    EXPECT_EQ(event_timers[0].pending.load(), 0);
}

TEST(EventTimers, ATimerFiresEveryIntervalAndCatchesUpAfterALongGap) {
    init_event_timers();
    EventTimer& t = event_timers[0];
    t.handler = 1;
    t.switched_on = 1;
    t.interval = 1.0;
    scan_event_timers(5.0);  // first qualifying scan only sets the reference
    EXPECT_EQ(t.reference, 5.0);
    EXPECT_EQ(t.pending.load(), 0);
    scan_event_timers(5.5);
    EXPECT_EQ(t.pending.load(), 0);
    // 6.25 is past one interval from 5.0. The reference moves on by one whole interval to 6.0, not
    // to the scan time.
    scan_event_timers(6.25);
    EXPECT_EQ(t.pending.load(), 1);
    EXPECT_EQ(t.reference, 6.0);
    t.pending = 0;
    // At 20.0 the timer is 14 intervals behind, yet only one firing is pending and the reference
    // jumps straight to the scan time.
    scan_event_timers(20.0);  // far behind: the reference jumps to now
    EXPECT_EQ(t.pending.load(), 1);
    EXPECT_EQ(t.reference, 20.0);
    init_event_timers();
}

// The registered lambda captures nothing, so it reports through these globals.
int handler_runs = 0;
uint8_t pending_seen_by_handler = 0;

TEST(EventTimers, DispatchRunsAPendingTimerOnce) {
    init_event_timers();
    EventTimer& t = event_timers[0];
    register_event_handler(3, [] {
        handler_runs += 1;
        pending_seen_by_handler = event_timers[0].pending.load();
    });
    t.handler = 3;
    t.switched_on = 1;
    t.pending = 1;
    dispatch_events();
    dispatch_events();
    EXPECT_EQ(handler_runs, 1);
    // While the handler runs, pending reads 2; afterwards it reads 0. So the second dispatch finds
    // nothing to run, and the handler runs only once.
    EXPECT_EQ(pending_seen_by_handler, 2);
    EXPECT_EQ(t.pending.load(), 0);
    register_event_handler(3, nullptr);
    init_event_timers();
}

}  // namespace
