/*
 * Checks redraw_needed, which turns a set of redraw causes into a yes or no. It is tested first as
 * a table of cases and then through the real frame producer. In the second part, the display
 * callback redraws only when choose_render_slot reports a new frame. That fixture prepares images,
 * glyphs, display words and frame production, so produce_frame and run_produce_step run against a
 * screen made by the test.
 */
#include <gtest/gtest.h>

#include "core/display_words.h"
#include "present/frame_producer.h"
#include "present/frame_slots.h"
#include "present/redraw_decision.h"
#include "present/runtime_loop.h"
#include "support/image_fixture.h"

namespace {

// One table row: the test's name, the cause flags and the expected answer.
struct RedrawCase {
    const char* name;
    RedrawCauses causes;
    bool redraw;
};

class RedrawDecision : public ::testing::TestWithParam<RedrawCase> {};

TEST_P(RedrawDecision, DrawsOnlyWhatTheWindowDoesNotShowYet) {
    EXPECT_EQ(redraw_needed(GetParam().causes), GetParam().redraw);
}

// Fields: new frame, full-screen request, reshaped, exposed, unpresented, paused.
INSTANTIATE_TEST_SUITE_P(
    Causes, RedrawDecision,
    ::testing::Values(
        RedrawCase{"NothingNew", {false, false, false, false, false, false}, false},
        RedrawCase{"NothingNewWhilePaused", {false, false, false, false, false, true}, false},
        RedrawCase{"NewFrame", {true, false, false, false, false, false}, true},
        RedrawCase{"NewFrameWhilePausedIsDrawnButKeptBack",
                   {true, false, false, false, false, true},
                   true},
        RedrawCase{"FullScreenRequest", {false, true, false, false, false, false}, true},
        RedrawCase{"Reshaped", {false, false, true, false, false, false}, true},
        RedrawCase{"Exposed", {false, false, false, true, false, false}, true},
        RedrawCase{"KeptBackPictureAfterThePause", {false, false, false, false, true, false}, true},
        RedrawCase{
            "KeptBackPictureWhileStillPaused", {false, false, false, false, true, true}, false}),
    [](const ::testing::TestParamInfo<RedrawCase>& p) { return std::string(p.param.name); });

// The renderer's view of the frame slots after each produce tick, as the display callback
// sees it: whether a redraw would be made.
class RedrawsOfProducedFrames : public ::testing::Test {
protected:
    void SetUp() override {
        start_image_test();
        copy_builtin_glyphs();
        reset_display_words();
        reset_frame_production();
    }
    void TearDown() override { reset_frame_production(); }

    // Mirrors the display callback: no slot means nothing to draw, and otherwise a new frame is
    // the only cause set.
    static bool display_callback_redraws() {
        bool is_new = false;
        if (choose_render_slot(&is_new) < 0) return false;
        RedrawCauses causes{};
        causes.new_frame = is_new;
        return redraw_needed(causes);
    }
};

TEST_F(RedrawsOfProducedFrames, AnUnchangedScreenIsDrawnOnceThoughEveryTickCounts) {
    Image* screen = make_mode12_screen();
    // The first frame is always new. After it, an unchanged screen gives ticks that raise
    // latest_frame_number but bring no newer ready frame.
    produce_frame();
    EXPECT_TRUE(display_callback_redraws());
    for (int tick = 0; tick < 5; ++tick) {
        const uint64_t before = latest_frame_number.load();
        produce_frame();
        EXPECT_GT(latest_frame_number.load(), before) << "a skipped tick still counts";
        EXPECT_FALSE(display_callback_redraws()) << "tick " << tick;
    }
    // Changing one pixel, at row 100 and column 320 of the 640-wide screen, makes the next tick a
    // new frame.
    screen->pixels[640 * 100 + 320] = 15;
    produce_frame();
    EXPECT_TRUE(display_callback_redraws()) << "a changed pixel is shown";
    produce_frame();
    EXPECT_FALSE(display_callback_redraws());
}

TEST_F(RedrawsOfProducedFrames, ABlinkingTextCursorIsDrawnOnlyWhenItsPhaseTurns) {
    Image* text = make_screen(0, 80, 25);
    text->cursor_visible = 1;
    text->cursor_column = 3;
    text->cursor_row = 4;
    int toggle = 0;
    std::vector<int> redraw_ticks;
    for (int iteration = 0; iteration < 64; ++iteration) {
        const int32_t tick = blink_ticks.load();
        // Only steps that report a produce tick are checked, and the blink count read before the
        // step is the one recorded.
        if (run_produce_step(toggle) && display_callback_redraws()) redraw_ticks.push_back(tick);
    }
    // The phase is bit 3 of the tick count: the first frame, then one frame per turn.
    EXPECT_EQ(redraw_ticks, (std::vector<int>{0, 8, 16, 24}));
}

}  // namespace
