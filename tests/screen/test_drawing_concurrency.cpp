// Drawing, printing and clearing on the program thread while frame production reads the
// display image on a thread of its own, as the runtime loop does. Built with ThreadSanitizer
// these tests fail on any store to the display image that is not atomic; in every build they
// check that the frame the producer settles on once drawing stops is the finished picture.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/display_words.h"
#include "graphics/circle.h"
#include "graphics/flood_fill.h"
#include "present/frame_producer.h"
#include "present/frame_slots.h"
#include "screen/clear_screen.h"
#include "screen/coordinates.h"
#include "screen/palette.h"
#include "screen/pixels.h"
#include "screen/text_fixture.h"

namespace {

constexpr int MIN_ROUNDS = 40;
constexpr uint64_t MIN_TICKS = 12;  // produce ticks that overlap the drawing
constexpr int64_t DEADLINE_MS = 60000;

class DrawingConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        start_text_screen();
        reset_frame_production();
        loop = std::thread([this] { run_loop(); });
        runtime_loop_started = 1;  // screen changes now take the handshake
    }

    void TearDown() override {
        stop_loop();
        runtime_loop_started = 0;
        reset_frame_production();
    }

    // What the runtime loop does every produce tick, plus a renderer that shows the newest
    // frame, so that slots keep coming free.
    void run_loop() {
        while (!done.load()) {
            produce_frame();
            blink_ticks.fetch_add(1);
            bool is_new = false;
            choose_render_slot(&is_new);
            ticks.fetch_add(1);
            std::this_thread::yield();
        }
    }

    void stop_loop() {
        if (!loop.joinable()) return;
        done = true;
        loop.join();
    }

    // Runs one round of drawing after another until enough produce ticks overlapped them.
    // Progress is read relaxed, so that watching the producer orders none of its reads before
    // the drawing that follows.
    template <typename Round>
    void draw_while_producing(Round round) {
        const uint64_t first_tick = ticks.load(std::memory_order_relaxed);
        const int64_t deadline = clock_ms() + DEADLINE_MS;
        int n = 0;
        while ((n < MIN_ROUNDS || ticks.load(std::memory_order_relaxed) < first_tick + MIN_TICKS) &&
               clock_ms() < deadline) {
            round(n++);
            ASSERT_EQ(pending_error.load(), 0) << "round " << n;
        }
        EXPECT_GE(ticks.load(std::memory_order_relaxed), first_tick + MIN_TICKS);
    }

    static std::vector<uint32_t> newest_frame() {
        const int newest = find_newest_frame();
        if (newest < 0) return {};
        const FrameSlot& slot = frame_slots[newest];
        return std::vector<uint32_t>(slot.pixels, slot.pixels + size_t(slot.width) * slot.height);
    }

    // With the loop stopped: the frame the producer settles on (built incrementally, or
    // skipped as unchanged) equals a frame built from scratch.
    static void expect_settled_frame_is_whole_picture() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int64_t phase = clock_ms() >> 9;  // mode 10's colours change with it
            bool is_new = false;
            produce_frame();
            choose_render_slot(&is_new);
            const std::vector<uint32_t> settled = newest_frame();
            frame_cache_valid = 0;
            force_full_frame = 1;
            produce_frame();
            choose_render_slot(&is_new);
            const std::vector<uint32_t> fresh = newest_frame();
            if (clock_ms() >> 9 != phase) continue;
            ASSERT_FALSE(fresh.empty());
            EXPECT_TRUE(settled == fresh) << "the settled frame misses part of the drawing";
            return;
        }
        FAIL() << "no quiet moment to compare frames";
    }

    std::thread loop;
    std::atomic<bool> done{false};
    std::atomic<uint64_t> ticks{0};
};

std::string line_of(int n) {
    return "Zeile " + std::to_string(n) + " \x81\xE1\xDB und mehr Text bis zum Rand hin";
}

// Text screen: printing that scrolls and wraps, cursor control bytes, tabs, blinking
// attributes, clears of the whole screen and of the scrolling range, scrolling ranges, the
// cursor's visibility, the line editor's restore of the screen, and font changes.
TEST_F(DrawingConcurrency, TextScreenWhilePrintingScrollingAndClearing) {
    const int32_t snapshot = copy_image(0, 0, false);
    ASSERT_LT(snapshot, -1);
    draw_while_producing([&](int n) {
        set_colour(n % 3 == 0 ? 31 : 7, n % 8, 0,
                   COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN);
        print_statement(line_of(n));
        print(std::string("\tA\x1c\x1c"
                          "B\x1d\x1e\x1f"
                          "C") +
                  (n % 5 == 0 ? "\x0b" : ""),
              false);
        set_cursor_visible(write_image(), uint8_t(n & 1));
        if (n % 7 == 0) clear_screen(CLEAR_TEXT_RANGE, 1, CLEAR_METHOD_GIVEN | CLEAR_COLOUR_GIVEN);
        if (n % 11 == 0) clear_screen(0, 0, 0);
        if (n % 13 == 0) set_view_print(5, 20, true);
        if (n % 13 == 6) set_view_print(0, 0, false);
        if (n % 9 == 0) copy_image_pixels(snapshot, 0);
        if (n % 17 == 0) set_font(n % 34 == 0 ? 9 : 16, 0, false);
    });
    free_image(snapshot, true);
    stop_loop();
    expect_settled_frame_is_whole_picture();
}

// The flyby screen: its clear, title and prompt printing with scrolling, the star (circle and
// flood fill), the body (circles drawn and erased) and its trail of pixels, boxes, palette
// changes, the line editor's restore, and page flips while drawing goes on.
TEST_F(DrawingConcurrency, FlybyScreenWhileDrawingEveryPrimitive) {
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    set_world_window(-630.0f, -450.0f, 630.0f, 450.0f, WORLD_WINDOW_GIVEN);
    const int32_t snapshot = copy_image(0, 0, false);
    ASSERT_LT(snapshot, -1);
    draw_while_producing([&](int n) {
        if (n % 10 == 0) clear_screen(0, 0, 0);
        set_colour(15, 0, 0, COLOUR_FOREGROUND_GIVEN);
        print_statement(line_of(n));
        set_colour(14, 0, 0, COLOUR_FOREGROUND_GIVEN);
        draw_circle(0.0, 0.0, 4.0, 0, 0, 0, 0, 0);
        flood_fill(0.0f, 0.0f, 0, 0, 0, 0);
        for (int step = 0; step < 20; ++step) {
            const float x = -600.0f + 3.0f * float(n * 20 + step);
            const float y = 300.0f - float(step * 7);
            set_colour(11, 0, 0, COLOUR_FOREGROUND_GIVEN);
            draw_circle(x, y, 2.0, 0, 0, 0, 0, 0);
            set_colour(0, 0, 0, COLOUR_FOREGROUND_GIVEN);
            draw_circle(x, y, 2.0, 0, 0, 0, 0, 0);
            set_colour(15, 0, 0, COLOUR_FOREGROUND_GIVEN);
            set_pixel(x, y, 0, 0);
        }
        fill_box(-300.0f + float(n), 200.0f, 100.0f, -100.0f - float(n), uint32_t(n % 16));
        set_palette_entry(n % 16, ALPHA_OPAQUE | uint32_t(n * 0x010203), 0, false);
        if (n % 6 == 0) copy_image_pixels(snapshot, 0);
        if (n % 8 == 4) {  // draw on page 1 while page 0 is shown, then show page 1
            set_screen_mode(0, 0, 1, 0, 0, SCREEN_ACTIVE_PAGE_GIVEN | SCREEN_VISUAL_PAGE_GIVEN);
            fill_box(-630.0f, 450.0f, 630.0f, -450.0f, 1);
            print_statement(line_of(n));
            set_screen_mode(0, 0, 1, 1, 0, SCREEN_ACTIVE_PAGE_GIVEN | SCREEN_VISUAL_PAGE_GIVEN);
            clear_screen(0, 2, CLEAR_METHOD_GIVEN | CLEAR_COLOUR_GIVEN);
            set_screen_mode(0, 0, 0, 0, 0, SCREEN_ACTIVE_PAGE_GIVEN | SCREEN_VISUAL_PAGE_GIVEN);
            set_world_window(-630.0f, -450.0f, 630.0f, 450.0f, WORLD_WINDOW_GIVEN);
        }
    });
    free_image(snapshot, true);
    stop_loop();
    expect_settled_frame_is_whole_picture();
}

// Mode 10: frame production itself writes palette entries 0-3 while the program sets the
// pseudo-colour entries and copies the palette with the image.
TEST_F(DrawingConcurrency, BlinkingPaletteScreenWhileItsPaletteIsCopied) {
    set_screen_mode(10, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    draw_while_producing([&](int n) {
        set_colour(uint32_t(n % 4), uint32_t(n % 9), 0,
                   COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN);
        print_statement(line_of(n));
        fill_box(float(n % 300), 10.0f, float(n % 300 + 40), 60.0f, uint32_t(n % 4));
        const int32_t copy = copy_image(0, 0, false);
        ASSERT_LT(copy, -1);
        free_image(copy, true);
        if (n % 10 == 0) clear_screen(0, 0, 0);
    });
    stop_loop();
    expect_settled_frame_is_whole_picture();
}

// A true-colour screen: opaque, half-transparent and blended fills, pixels and flood fills,
// printing that scrolls 32-bit rows, and clears that store the colour unblended.
TEST_F(DrawingConcurrency, TrueColourScreenWhileBlendingAndFilling) {
    const int32_t handle = new_image(320, 200, TRUE_COLOUR_MODE, true);
    ASSERT_LT(handle, -1);
    set_screen_mode(handle, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    ASSERT_EQ(display_image_handle(), handle);
    draw_while_producing([&](int n) {
        const uint32_t alpha[] = {0xFF000000u, 0x80000000u, 0x7F000000u, 0x32000000u};
        const uint32_t colour = alpha[n % 4] | uint32_t(n * 0x030507);
        fill_box(float(n % 200), 20.0f, float(n % 200 + 60), 120.0f, colour);
        set_pixel(float(n % 320), float(n % 200), colour, PIXEL_COLOUR_GIVEN);
        draw_circle(160.0, 100.0, 30.0, 0xFFFFFF00u, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
        flood_fill(160.0f, 100.0f, colour, 0xFFFFFF00u, 0, FILL_COLOUR_GIVEN | FILL_BORDER_GIVEN);
        print_statement(line_of(n));
        if (n % 9 == 0) clear_screen(0, 0xFF102030u, CLEAR_METHOD_GIVEN | CLEAR_COLOUR_GIVEN);
    });
    stop_loop();
    expect_settled_frame_is_whole_picture();
}

}  // namespace
