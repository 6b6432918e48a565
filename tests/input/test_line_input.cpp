#include <atomic>
#include <cstring>
#include <thread>

#include "input/line_input.h"
#include "line_input_fixture.h"
#include "core/clock.h"
#include "platform/time.h"
#include "support/wait_until.h"

namespace {

TEST_F(LineInputTest, NumbersAreStoredAsTheyAreTyped) {
    use_mode(12);
    struct Case {
        const char* keys;
        float expected;
    } cases[] = {
        {"\r", 0.0f},                          // an empty line stores 0
        {"15\r", 15.0f},   {"15\b\r", 1.0f},   // Backspace takes the 5 back
        {"1,2\r", 12.0f},                      // one target: the comma is refused
        {"1x.5.\r", 1.5f},                     // a letter and a second point are refused
        {"-.5\r", -0.5f},  {"\b\b7\r", 7.0f},  // Backspace on an empty line does nothing
        {"3\t\r", 3.0f},                       // a tab is refused space by space in a number
        {"2\x1b\r", 2.0f},  // Escape is an ordinary character, refused by numbers
    };
    for (const Case& c : cases) {
        float target = 99.0f;
        read_single(c.keys, &target);
        EXPECT_EQ(target, c.expected) << c.keys;
        EXPECT_EQ(pending_error.load(), 0) << c.keys;
    }
}

TEST_F(LineInputTest, RefusedKeysAndBackspaceLeaveTheScreenAsIfNeverTyped) {
    use_mode(12);
    float target = 0;
    read_single("1x5\b\r", &target);
    std::vector<uint8_t> edited = screen_bytes();
    int16_t edited_row = write_image()->cursor_row;

    use_mode(0);
    use_mode(12);
    read_single("1\r", &target);
    EXPECT_EQ(target, 1.0f);
    EXPECT_EQ(write_image()->cursor_row, edited_row);
    EXPECT_TRUE(screen_bytes() == edited);
    // The echo of "1" is on row 1 and the cursor went on to row 2.
    EXPECT_EQ(edited_row, 2);
    size_t ink = 0;
    for (uint8_t b : edited) ink += b != 0;
    EXPECT_GT(ink, 0u);
}

TEST_F(LineInputTest, StringFieldsKeepSpacesQuotesAndTabs) {
    struct Case {
        const char* keys;
        const char* expected;
    } cases[] = {
        {"j\r", "j"},           {" j\r", " j"}, {"\"a,b\"\r", "a,b"},
        {"\"a\"b\r", "a"},       // a character after the closing quote is refused
        {"\"\"b\r", ""},         // also after an empty quoted field
        {"\"\"\"b\"\r", "b"},    // a quote still at the start opens the field again
        {"a,b\r", "ab"},         // one target: the comma is refused
        {"ab\t\r", "ab      "},  // the tab pads to the next multiple of 8
        {"\x1b\r", "\x1b"},     {"\r", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(read_text(c.keys), c.expected) << c.keys;
}

TEST_F(LineInputTest, LineModeStoresQuotesAndCommasAsTyped) {
    EXPECT_EQ(read_text("\"a,b\"c\r", TYPE_STRING | TYPE_WHOLE_LINE), "\"a,b\"c");
    EXPECT_EQ(input_types[1], TYPE_LINE_MODE);
}

TEST_F(LineInputTest, TwoTargetsTakeOneFieldEachAndRefuseAThird) {
    float a = 9, b = 9;
    queue_keys("1,2,3\r");
    input_types[1] = TYPE_SINGLE;
    input_targets[1] = &a;
    input_types[2] = TYPE_SINGLE;
    input_targets[2] = &b;
    input_line(2, true);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 23.0f);
}

// At the start every target loses its old value: the first size / 8 bytes of each type code
// become 0 (10 for an extended value), also for a code that stores nothing later, except with
// TYPE_NO_BYTES; the bytes after them stay.
TEST_F(LineInputTest, TheStartClearsTheBytesEachTypeCodeNames) {
    struct Case {
        uint32_t type;
        size_t cleared;
    } cases[] = {
        {TYPE_SINGLE, 4}, {TYPE_DOUBLE, 8},        {TYPE_EXTENDED, 10},
        {16, 2},          {TYPE_NO_BYTES | 16, 0}, {TYPE_UNSIGNED | 64, 8},
        {128, 16},        {TYPE_FLOAT | 16, 2},  // codes that store nothing
    };
    constexpr size_t N = sizeof cases / sizeof cases[0];
    uint8_t targets[N][40];
    std::memset(targets, 0x5A, sizeof targets);
    for (size_t i = 0; i < N; ++i) {
        input_types[i + 1] = cases[i].type;
        input_targets[i + 1] = targets[i];
    }
    queue_keys("\r");
    input_line(static_cast<int32_t>(N), true);
    for (size_t i = 0; i < N; ++i) {
        for (size_t b = 0; b < sizeof targets[i]; ++b) {
            EXPECT_EQ(targets[i][b], b < cases[i].cleared ? 0 : 0x5A)
                << "type " << std::hex << cases[i].type << std::dec << ", byte " << b;
        }
    }
}

TEST_F(LineInputTest, KeysWithoutACharacterAreIgnored) {
    use_mode(12);
    float target = 0;
    ASSERT_TRUE(put_key_in_buffer(0, 0x48));  // Up
    ASSERT_TRUE(put_key_in_buffer(0, 0x53));  // Delete
    read_single("4\r", &target);
    EXPECT_EQ(target, 4.0f);
}

TEST_F(LineInputTest, TheLineStopsAt255Characters) {
    std::thread typist([] {
        for (int i = 0; i < 300; ++i) {
            while (key_buffer_count() > 0) sleep_ms(1);
            put_key_in_buffer('a', 0x1E);
        }
        while (key_buffer_count() > 0) sleep_ms(1);
        put_key_in_buffer('\r', 0x1C);
    });
    RtString* s = string_new(0, false);
    input_types[1] = TYPE_STRING;
    input_targets[1] = s;
    input_line(1, true);
    typist.join();
    EXPECT_EQ(s->length, 255);
}

// auto_display comes back exactly as found: 0 after the one frame the editor asks for with
// -1, and a standing -1 or 1 unchanged.
class EditorRestore : public LineInputTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(EditorRestore, TheEditorRestoresWhatItChanged) {
    const int32_t saved = GetParam();
    use_mode(12);
    Image* screen = write_image();
    screen->cursor_visible = 0;
    auto_display = saved;
    // Nobody produces frames here: stand in for the producer's one-frame acknowledgement.
    std::thread producer;
    if (saved == 0) {
        producer = std::thread([] {
            while (auto_display.load() != -1) sleep_ms(1);
            auto_display = 0;
        });
    }
    auto images_in_use = [] {
        int n = 0;
        for (uint32_t slot = 2; slot < image_count; ++slot)
            n += image_at(static_cast<int32_t>(slot))->in_use;
        return n;
    };
    int before = images_in_use();
    float target = 0;
    read_single("8\r", &target);
    if (producer.joinable()) producer.join();
    EXPECT_EQ(target, 8.0f);
    EXPECT_EQ(screen->cursor_visible, 0);
    EXPECT_EQ(auto_display.load(), saved);
    EXPECT_EQ(read_image(), screen);
    EXPECT_EQ(images_in_use(), before);  // both snapshots were freed
}

INSTANTIATE_TEST_SUITE_P(SavedAutoDisplay, EditorRestore, ::testing::Values(0, -1, 1));

TEST_F(LineInputTest, APendingErrorMakesItDoNothing) {
    pending_error = 53;
    float target = 5;
    read_single("1\r", &target);
    EXPECT_EQ(target, 5.0f);
    EXPECT_EQ(key_buffer_count(), 2);
    pending_error = 0;
}

// Starts the editor on one single-precision target in a thread of its own; done turns true
// when it returns.
std::thread start_editor(float* mass, std::atomic<bool>* done) {
    *done = false;
    input_types[1] = TYPE_SINGLE;
    input_targets[1] = mass;
    return std::thread([done] {
        input_line(1, true);
        *done = true;
    });
}

bool editor_waits_idle() {
    return wait_until([] { return (program_quiet_word.load() & 1) != 0; }, 2000);
}

// Keys and a stop stored without a wake (as a program poking the ring in emulated memory
// would) still reach an editor that waits idle, within a few of its idle looks; the looks that
// find nothing keep the program marked quiet, so frame production can go on resting.
TEST_F(LineInputTest, AnIdleEditorSeesKeysAndAStopStoredWithoutAWake) {
    use_mode(12);  // a cursor that does not blink: nothing but keys ends the wait
    float mass = 0;
    std::atomic<bool> done{false};
    std::thread editor = start_editor(&mass, &done);
    EXPECT_TRUE(editor_waits_idle());
    const uint32_t quiet = program_quiet_word.load();  // waiting idle now
    sleep_ms(300);  // several idle looks
    EXPECT_EQ(program_quiet_word.load(), quiet) << "the quiet mark lasts over idle looks";
    queue_keys("5\r");  // no wake
    EXPECT_TRUE(wait_until([&] { return done.load(); }, 600));
    editor.join();
    EXPECT_EQ(mass, 5.0f);
    EXPECT_EQ(program_quiet_word.load() & 1, 0u);

    std::thread stopped = start_editor(&mass, &done);
    sleep_ms(50);
    shutting_down.store(1);  // no wake either
    EXPECT_TRUE(wait_until([&] { return done.load(); }, 600));
    stopped.join();
    shutting_down.store(0);
}

// A blinking cursor (a true-colour image) changes phase every 512 ms, but the editor still
// looks at least as often as when idle: a key or a stop stored without a wake just after a
// phase change (when the next change is furthest away) is seen well before the next one.
TEST_F(LineInputTest, ABlinkingCursorDoesNotStretchTheIdleLook) {
    use_mode(12);
    set_write_image(new_image(64, 64, 32, true));
    ASSERT_EQ(pending_error.load(), 0);
    const auto just_after_phase_change = [] {
        return wait_until([] { return clock_ms() % 512 >= 20 && clock_ms() % 512 < 60; }, 2000);
    };
    float mass = 0;
    std::atomic<bool> done{false};
    std::thread editor = start_editor(&mass, &done);
    EXPECT_TRUE(editor_waits_idle());
    ASSERT_TRUE(just_after_phase_change());
    int64_t start = clock_ms();
    queue_keys("5\r");  // no wake
    EXPECT_TRUE(wait_until([&] { return done.load(); }, 2000));
    EXPECT_LT(clock_ms() - start, 350) << "keys stored without a wake";
    editor.join();
    EXPECT_EQ(mass, 5.0f);

    std::thread stopped = start_editor(&mass, &done);
    EXPECT_TRUE(editor_waits_idle());
    ASSERT_TRUE(just_after_phase_change());
    start = clock_ms();
    shutting_down.store(1);  // no wake either
    EXPECT_TRUE(wait_until([&] { return done.load(); }, 2000));
    EXPECT_LT(clock_ms() - start, 350) << "a stop stored without a wake";
    stopped.join();
    shutting_down.store(0);
}

}  // namespace
