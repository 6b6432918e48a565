#include <gtest/gtest.h>

#include <thread>

#include "core/display_words.h"
#include "core/memory.h"
#include "input/line_input_fixture.h"
#include "platform/time.h"
#include "present/frame_producer.h"
#include "present/frame_slots.h"
#include "present/runtime_loop.h"
#include "support/image_fixture.h"

namespace {

TEST(BiosTicks, EighteenPointTwoTicksPerSecondInThreeBytes) {
    EXPECT_EQ(bios_ticks_of(0), 0u);
    EXPECT_EQ(bios_ticks_of(12u * 3600u * 1000u), 786240u);
    EXPECT_EQ(bios_ticks_of(86399999u), 1572479u);
    store_bios_ticks(0x123456);
    EXPECT_EQ(conventional_memory[0x46C], 0x56);
    EXPECT_EQ(conventional_memory[0x46D], 0x34);
    EXPECT_EQ(conventional_memory[0x46E], 0x12);
    EXPECT_EQ(conventional_memory[0x46F], 0);
}

TEST(RuntimeLoop, EverySecondIterationIsAProduceTick) {
    start_image_test();
    copy_builtin_glyphs();
    reset_display_words();
    reset_frame_production();
    make_screen(12, 8, 8);

    int toggle = 0;
    auto_display = 0;
    EXPECT_TRUE(run_produce_step(toggle));
    EXPECT_FALSE(run_produce_step(toggle));
    EXPECT_TRUE(run_produce_step(toggle));
    EXPECT_EQ(blink_ticks.load(), 2) << "blink ticks count on without frames";
    EXPECT_EQ(next_frame_number.load(), 1u) << "a frame was produced with auto_display 0";

    auto_display = 1;
    EXPECT_FALSE(run_produce_step(toggle));
    EXPECT_TRUE(run_produce_step(toggle));
    EXPECT_EQ(blink_ticks.load(), 3);
    EXPECT_EQ(latest_frame_number.load(), 1u);
    EXPECT_GE(find_newest_frame(), 0);
    reset_frame_production();
}

// The real loop beside the real line editor waiting on the flyby's graphics screen: the loop
// rests, and the produce ticks it lets pass count afterwards as blink ticks and as skipped
// frames, as if it had ticked through (31 ticks a second).
class RestingRuntimeLoop : public LineInputTest {};

TEST_F(RestingRuntimeLoop, TicksItRestedThroughCountAsBlinkTicksAndSkippedFrames) {
    EXPECT_EXIT(
        {
            use_mode(12);
            reset_frame_production();
            std::thread(runtime_loop).detach();
            static float mass = 0;
            input_types[1] = TYPE_SINGLE;
            input_targets[1] = &mass;
            std::thread([] { input_line(1, true); }).detach();
            sleep_ms(1600);  // at least one whole rest of up to a second, then its catch-up
            const int32_t ticks = blink_ticks.load();
            const uint64_t frames = latest_frame_number.load();
            if (ticks < 25) std::_Exit(1);
            if (frames + 5 < uint64_t(ticks) || frames > uint64_t(ticks) + 5) std::_Exit(2);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
