/*
 * Tests the step that turns the current screen image into a frame slot, and the renderer-side step
 * that frees slots. Each test fills an Image through the fixture helpers, runs produce_frame, and
 * reads the newest slot back. Covered are palette, true colour, text, mode 10 and 8-bit frames,
 * unchanged frames that are skipped, cursor rows, blinking, incremental text updates, the
 * screen-change handshake and one-frame requests, and the alerts raised when a slot or previous
 * frame is missing. Slot states, frame numbers and display words are shared globals, so every test
 * resets them first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/display_words.h"
#include "platform/shared_bytes.h"
#include "present/frame_producer.h"
#include "present/frame_slots.h"
#include "present/text_cells.h"
#include "support/image_fixture.h"

namespace {

class FrameProduction : public ::testing::Test {
protected:
    // Every test resets the image, glyph, display-word and production state, so frame numbers and
    // slot states start afresh; PaletteImageBecomesItsPaletteColours relies on this when it
    // expects frame number 1 after a single produce.
    void SetUp() override {
        start_image_test();
        copy_builtin_glyphs();
        reset_display_words();
        reset_frame_production();
    }
    // Resets production again so that slot statuses a test forces by hand do not reach the next
    // test.
    void TearDown() override { reset_frame_production(); }

    // Produces one frame and returns the newest slot's pixels as a copy (empty if none).
    std::vector<uint32_t> produce() {
        produce_frame();
        // find_newest_frame gives -1 when no slot holds a frame, as NoDisplayImageSkipsCleanly
        // shows, so the copy is skipped in that case.
        int newest = find_newest_frame();
        if (newest < 0) return {};
        const FrameSlot& s = frame_slots[newest];
        // The pixels are copied out because later produce calls can reuse and overwrite the slot;
        // width is widened to size_t before the multiply.
        return std::vector<uint32_t>(s.pixels, s.pixels + size_t(s.width) * s.height);
    }
    // Frees every ready or shown slot but the newest, as a renderer keeping up would.
    void show_newest() {
        bool is_new = false;
        // The slot index and is_new are ignored; only the freeing done by choose_render_slot
        // matters here, so that the next produce finds free slots without the older ones piling
        // up.
        choose_render_slot(&is_new);
    }
    static void put_cell(Image* text, int column, int row, uint8_t character, uint8_t attribute) {
        // Text images hold two bytes per cell, character then attribute, in row-major order;
        // column 2 of row 1 on an 80-column screen is bytes 164 and 165.
        text->pixels[2 * (row * text->width + column)] = character;
        text->pixels[2 * (row * text->width + column) + 1] = attribute;
    }
    // Both helpers index with find_newest_frame directly, so they assume a frame has been
    // produced.
    int newest_width() { return frame_slots[find_newest_frame()].width; }
    int newest_height() { return frame_slots[find_newest_frame()].height; }
};

// Pixel (x, y) of a 640-wide frame.
uint32_t at(const std::vector<uint32_t>& frame, int x, int y, int width = 640) {
    return frame[size_t(y) * width + x];
}

// A pixel of the glyph of c in the 8 x 16 table that is ink (or background when ink false).
bool find_glyph_pixel(uint8_t c, bool ink, int* gx, int* gy) {
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The glyph table gives each character 128 bytes: 16 rows of 8 one-byte pixels,
            // nonzero meaning ink. 'A' (65) starts at byte 8320. The first match in row-major
            // order is returned, and false means the glyph is all ink or all background.
            if ((font_glyphs_8x16[c * 128 + y * 8 + x] != 0) == ink) {
                *gx = x;
                *gy = y;
                return true;
            }
        }
    }
    return false;
}

TEST_F(FrameProduction, PaletteImageBecomesItsPaletteColours) {
    // A 4 by 2 image in mode 12 with one byte per pixel; each output pixel must be the palette
    // entry its index names.
    Image* screen = make_screen(12, 4, 2);
    const uint8_t indices[8] = {0, 1, 2, 15, 4, 9, 14, 7};
    std::memcpy(screen->pixels, indices, 8);
    std::vector<uint32_t> frame = produce();
    ASSERT_EQ(frame.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(frame[i], screen->palette[indices[i]]) << i;
    EXPECT_EQ(frame_width.load(), 4);
    EXPECT_EQ(frame_height.load(), 2);
    EXPECT_EQ(frame_cache_valid.load(), 1);
    EXPECT_EQ(latest_frame_number.load(), 1u);
}

TEST_F(FrameProduction, UnchangedPaletteFrameIsSkippedButStillCounts) {
    Image* screen = make_screen(12, 640, 480);
    produce();
    const int first = find_newest_frame();
    const uint64_t first_number = frame_number(first);

    // The second call sees the same screen, so the newest slot stays the same and only one slot is
    // ready, but the frame number still goes up by one.
    produce_frame();
    EXPECT_EQ(find_newest_frame(), first) << "an unchanged screen produced a new frame";
    EXPECT_EQ(latest_frame_number.load(), first_number + 1);
    int ready = 0;
    for (int i = 0; i < FRAME_SLOT_COUNT; ++i) ready += frame_state(i) == FRAME_READY;
    EXPECT_EQ(ready, 1);

    // One changed palette entry is a change.
    screen->palette[0] = 0xFF123456;
    std::vector<uint32_t> frame = produce();
    EXPECT_NE(find_newest_frame(), first);
    EXPECT_EQ(frame[0], 0xFF123456u);

    // Nothing changed, but a full frame is forced.
    const int second = find_newest_frame();
    // force_full_frame makes a new frame from an unchanged screen and is cleared back to 0 once
    // that frame is made.
    force_full_frame = 1;
    produce_frame();
    EXPECT_NE(find_newest_frame(), second);
    EXPECT_EQ(force_full_frame.load(), 0);
}

TEST_F(FrameProduction, QuietWaitSkipsLooksOnlyWhileNothingCanBeDrawn) {
    Image* screen = make_screen(12, 16, 16);
    produce();
    // Outside a quiet wait the skip flag stays false even after a frame has been produced.
    EXPECT_FALSE(frames_unchanged_while_quiet()) << "looked at outside a quiet wait";

    // Drawn just before the wait: the first look of the wait still compares and shows it.
    screen->pixels[4] = 9;
    begin_program_quiet();
    // Right after begin_program_quiet the flag is still false, so the change drawn before the wait
    // is compared and shown; only after that look does it turn true and further calls keep the
    // same slot.
    EXPECT_FALSE(frames_unchanged_while_quiet());
    std::vector<uint32_t> frame = produce();
    EXPECT_EQ(frame[4], screen->palette[9]);
    EXPECT_TRUE(frames_unchanged_while_quiet());
    const int looked = find_newest_frame();
    produce_frame();
    EXPECT_EQ(find_newest_frame(), looked);

    // Drawn after the wait: looked at again.
    end_program_quiet();
    EXPECT_FALSE(frames_unchanged_while_quiet());
    screen->pixels[5] = 3;
    frame = produce();
    EXPECT_EQ(frame[5], screen->palette[3]);

    // A forced frame is never skipped.
    begin_program_quiet();
    produce_frame();
    EXPECT_TRUE(frames_unchanged_while_quiet());
    force_full_frame = 1;
    // Setting force_full_frame clears the skip at once, even inside the wait.
    EXPECT_FALSE(frames_unchanged_while_quiet());
    end_program_quiet();

    // Text screens and mode 10 follow the blink clock; true colour does not.
    struct Kind {
        int32_t mode, width, height;
        bool rests;
    } kinds[] = {{0, 80, 25, false}, {10, 64, 35, false}, {32, 8, 8, true}, {13, 32, 20, true}};
    for (const Kind& kind : kinds) {
        reset_display_words();
        reset_frame_production();
        start_image_test();
        make_screen(kind.mode, kind.width, kind.height);
        begin_program_quiet();
        produce_frame();
        produce_frame();
        EXPECT_EQ(frames_unchanged_while_quiet(), kind.rests) << "mode " << kind.mode;
        end_program_quiet();
    }
}

TEST_F(FrameProduction, HiddenSoftwareLayerProducesGraphicsFramesOnlyOnSizeChange) {
    Image* screen = make_screen(12, 16, 16);
    produce();
    const int first = find_newest_frame();
    // With software_layer_order at 0 a changed pixel makes no new frame, but a forced full frame
    // still does.
    software_layer_order = 0;
    screen->pixels[0] = 5;
    produce_frame();
    EXPECT_EQ(find_newest_frame(), first);
    force_full_frame = 1;
    produce_frame();
    EXPECT_NE(find_newest_frame(), first);
}

TEST_F(FrameProduction, TrueColourFrameCopiesPixelsAndSkipsWhenUnchanged) {
    Image* screen = make_screen(32, 3, 2);
    auto* px = reinterpret_cast<uint32_t*>(screen->pixels);
    // Distinct opaque colours, for example 0xFF050A0F for pixel 5, so a copy that moved or mixed
    // pixels would fail.
    for (int i = 0; i < 6; ++i) px[i] = 0xFF000000u | uint32_t(i * 0x010203);
    std::vector<uint32_t> frame = produce();
    ASSERT_EQ(frame.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(frame[i], px[i]);
    const int first = find_newest_frame();
    produce_frame();
    EXPECT_EQ(find_newest_frame(), first);
    px[5] = 0xFFFFFFFF;
    frame = produce();
    EXPECT_NE(find_newest_frame(), first);
    EXPECT_EQ(frame[5], 0xFFFFFFFFu);
}

TEST_F(FrameProduction, NoDisplayImageSkipsCleanly) {
    // With no screen image neither call fills a slot, yet the frame number still counts both
    // calls.
    produce_frame();
    produce_frame();
    EXPECT_EQ(find_newest_frame(), -1);
    EXPECT_EQ(latest_frame_number.load(), 2u);
    for (int i = 0; i < FRAME_SLOT_COUNT; ++i) EXPECT_EQ(frame_state(i), FRAME_FREE);
}

TEST_F(FrameProduction, BlankTextScreenIsA640By400BlackFrame) {
    // 80 by 25 cells of 8 by 16 pixels make the 640 by 400 frame.
    Image* text = make_screen(0, 80, 25);
    std::vector<uint32_t> frame = produce();
    ASSERT_EQ(newest_width(), 640);
    ASSERT_EQ(newest_height(), 400);
    for (uint32_t p : frame) ASSERT_EQ(p, text->palette[0]);
    EXPECT_EQ(text->palette[0] & 0xFFFFFF, 0u);
}

TEST_F(FrameProduction, TextCellColoursAndBlinking) {
    Image* text = make_screen(0, 80, 25);
    // The low nibble of the attribute is the foreground and the high nibble the background: 0x1E
    // draws palette 14 on palette 1. In 0x87, bit 7 marks blinking, with foreground 7 on
    // background 0.
    put_cell(text, 2, 1, 'A', 0x1E);  // yellow on blue
    put_cell(text, 5, 1, 'A', 0x87);  // blinking grey on black
    int ix, iy, bx, by;
    ASSERT_TRUE(find_glyph_pixel('A', true, &ix, &iy));
    ASSERT_TRUE(find_glyph_pixel('A', false, &bx, &by));
    const uint32_t* pal = text->palette;

    // The phase is blink_ticks divided by 8, taken modulo 2: 0 and 16 are phase 0, 8 and 24 are
    // phase 1, and 3 stays in phase 0.
    blink_ticks = 0;  // phase 0: the blinking character shows
    std::vector<uint32_t> frame = produce();
    EXPECT_EQ(at(frame, 2 * 8 + ix, 16 + iy), pal[14]);
    EXPECT_EQ(at(frame, 2 * 8 + bx, 16 + by), pal[1]);
    EXPECT_EQ(at(frame, 5 * 8 + ix, 16 + iy), pal[7]);

    show_newest();
    blink_ticks = 8;  // phase 1: it vanishes into its background
    frame = produce();
    EXPECT_EQ(at(frame, 5 * 8 + ix, 16 + iy), pal[0]);
    EXPECT_EQ(at(frame, 2 * 8 + ix, 16 + iy), pal[14]);

    // Without blinking the same attribute has a bright background and stays visible.
    show_newest();
    // With blinking off, bit 7 of 0x87 turns background 0 into 8. frame_cache_valid is cleared
    // because no cell changed, yet every blinking cell must be redrawn.
    text_blink_enabled = 0;
    frame_cache_valid = 0;
    frame = produce();
    EXPECT_EQ(at(frame, 5 * 8 + ix, 16 + iy), pal[7]);
    EXPECT_EQ(at(frame, 5 * 8 + bx, 16 + by), pal[8]);
}

TEST_F(FrameProduction, UnchangedTextScreenIsSkippedUntilTheBlinkPhaseTurns) {
    make_screen(0, 80, 25);
    produce();
    const int first = find_newest_frame();
    const uint64_t before = latest_frame_number.load();
    blink_ticks = 3;
    // Ticks 0 to 3 are one phase, so the unchanged screen is skipped while the number still
    // advances; tick 8 turns the phase and gives a new frame.
    produce_frame();
    EXPECT_EQ(find_newest_frame(), first);
    EXPECT_EQ(latest_frame_number.load(), before + 1);
    blink_ticks = 8;
    produce_frame();
    EXPECT_NE(find_newest_frame(), first);
}

// Cursor start and end lines as stored in the image, with the first filled row and row count that
// cursor_rows must give for a 16-row cell.
struct CursorCase {
    int start;
    int end;
    int first;  // rows filled in a 16-pixel cell
    int count;
};

class CursorShapes : public FrameProduction, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorShapes, FillsTheRowsOfTheTable) {
    const CursorCase c = GetParam();
    EXPECT_EQ(cursor_rows(c.start, c.end, 16).count, c.count);
    // first is only compared when some row is filled.
    if (c.count > 0) {
        EXPECT_EQ(cursor_rows(c.start, c.end, 16).first, c.first);
    }

    Image* text = make_screen(0, 80, 25);
    put_cell(text, 3, 2, ' ', 0x0E);
    text->cursor_visible = 1;
    // Cursor coordinates count from 1, so column 4 and row 3 put the cursor on cell (3, 2), whose
    // pixels start at (24, 32).
    text->cursor_column = 4;
    text->cursor_row = 3;
    text->cursor_start_line = uint8_t(c.start);
    text->cursor_end_line = uint8_t(c.end);
    // The cursor is drawn only in phase 1, in the cell's foreground colour, here palette 14 from
    // attribute 0x0E. Rows outside the expected range keep background palette 0.
    blink_ticks = 8;  // cursor phase 1
    std::vector<uint32_t> frame = produce();
    for (int y = 0; y < 16; ++y) {
        const bool filled = y >= c.first && y < c.first + c.count;
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(at(frame, 3 * 8 + x, 2 * 16 + y),
                      filled ? text->palette[14] : text->palette[0])
                << "row " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CursorShapes,
    ::testing::Values(CursorCase{0, 0, 0, 1},     // e = 0, s = 0
                      CursorCase{5, 0, 0, 0},     // e = 0, s != 0: none
                      CursorCase{7, 3, 3, 13},    // 0 < e < s
                      CursorCase{2, 2, 2, 1},     // s = e < 4
                      CursorCase{6, 6, 14, 1},    // s = e >= 4: row b (14 in 16)
                      CursorCase{1, 3, 1, 3},     // s <= 1, e <= 3
                      CursorCase{0, 15, 0, 16},   // s <= 1, e >= 4
                      CursorCase{2, 3, 2, 2},     // s = 2, e = 3
                      CursorCase{2, 4, 12, 3},    // s = 2, e = 4: three rows ending at b
                      CursorCase{2, 9, 2, 14},    // s = 2, e >= 5
                      CursorCase{6, 7, 13, 2},    // s >= 3, e = s + 1
                      CursorCase{3, 5, 12, 3},    // s >= 3, e = s + 2
                      CursorCase{4, 12, 8, 8}));  // s >= 3, e >= s + 3: lower half

TEST(CursorRows, CellHeightsOtherThanSixteenUseTheLastRowAsBottom) {
    // In an 8-row cell the bottom row is 7, and start equal to end at 4 or above lands there; in a
    // 14-row cell the pair (6, 7) gives two rows ending at 13.
    EXPECT_EQ(cursor_rows(6, 6, 8).first, 7);
    EXPECT_EQ(cursor_rows(6, 7, 14).first, 12);  // two rows ending at 13
    EXPECT_EQ(cursor_rows(20, 20, 8).count, 1);  // row b
    EXPECT_EQ(cursor_rows(0, 1, 8).count, 2);
    EXPECT_EQ(cursor_rows(10, 3, 8).count, 5);  // rows 3..7
    EXPECT_EQ(cursor_rows(1, 30, 8).count, 7);  // rows 1..7
    EXPECT_EQ(cursor_rows(9, 9, 8).count, 1);   // s = e >= 4 is row b, inside the cell
    EXPECT_EQ(cursor_rows(2, 2, 2).count, 0);   // a starting row outside the cell
}

TEST_F(FrameProduction, MovedCursorIsCleanedAtOnceAndDrawnAtTheNextPhase) {
    Image* text = make_screen(0, 80, 25);
    text->cursor_visible = 1;
    text->cursor_start_line = 0;
    text->cursor_end_line = 15;
    text->cursor_column = 1;
    text->cursor_row = 1;
    blink_ticks = 8;
    std::vector<uint32_t> frame = produce();
    // A full-height cursor at column 1, row 1 covers the cell at pixel (0, 0) in palette 7 during
    // phase 1.
    EXPECT_EQ(at(frame, 0, 0), text->palette[7]);

    show_newest();
    text->cursor_column = 2;
    // Within the same phase, moving the cursor clears the old cell at once but leaves the new cell
    // undrawn until the next phase 1.
    frame = produce();
    EXPECT_EQ(at(frame, 0, 0), text->palette[0]) << "old cursor cell not cleaned";
    EXPECT_EQ(at(frame, 8, 0), text->palette[0]) << "new cell drawn before the phase change";

    show_newest();
    blink_ticks = 16;  // phase 0: no cursor
    frame = produce();
    EXPECT_EQ(at(frame, 8, 0), text->palette[0]);
    show_newest();
    blink_ticks = 24;  // phase 1
    frame = produce();
    EXPECT_EQ(at(frame, 8, 0), text->palette[7]);
}

// Every incremental frame must equal the frame drawn from scratch for the same screen, however
// the renderer keeps up with the slots.
TEST_F(FrameProduction, IncrementalTextFramesMatchFullRedraws) {
    Image* text = make_screen(0, 80, 25);
    // A fixed seed makes the random sequence the same on every run.
    std::mt19937 random(12345);
    for (int step = 0; step < 60; ++step) {
        // Every seventh step writes 40 random cells, the other steps 0 to 2. Adding 8 to
        // blink_ticks every fifth step flips the phase, and the random show_newest calls change
        // which older slots are still held.
        const int changes = step % 7 == 0 ? 40 : int(random() % 3);
        for (int i = 0; i < changes; ++i) {
            put_cell(text, int(random() % 80), int(random() % 25), uint8_t(random()),
                     uint8_t(random()));
        }
        if (step % 5 == 0) blink_ticks += 8;
        std::vector<uint32_t> incremental = produce();
        if (random() % 3 != 0) show_newest();

        const uint64_t number = latest_frame_number.load();
        // Clearing the cache makes the next frame a full redraw of the same screen. The frame
        // number must grow by exactly one, so only that single frame lies between the two copies
        // compared.
        frame_cache_valid = 0;
        std::vector<uint32_t> full = produce();
        ASSERT_EQ(latest_frame_number.load(), number + 1);
        ASSERT_TRUE(incremental == full) << "step " << step;
        if (random() % 2 != 0) show_newest();
    }
}

TEST_F(FrameProduction, OneChangedCellChangesOnlyThatCell) {
    Image* text = make_screen(0, 80, 25);
    // Fills every cell with a letter on attribute 0x17, foreground 7 on background 1, so that a
    // stray redraw outside the changed cell would show.
    for (int i = 0; i < 80 * 25; ++i) put_cell(text, i % 80, i / 80, uint8_t('a' + i % 26), 0x17);
    std::vector<uint32_t> before = produce();
    show_newest();
    put_cell(text, 40, 12, '#', 0x4F);
    std::vector<uint32_t> after = produce();
    ASSERT_EQ(after.size(), before.size());
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Only the 8 by 16 block at pixels 320 to 327 by 192 to 207 may differ.
            const bool inside = x / 8 == 40 && y / 16 == 12;
            if (!inside) {
                ASSERT_EQ(at(after, x, y), at(before, x, y)) << x << "," << y;
            }
        }
    }
    int ix, iy;
    ASSERT_TRUE(find_glyph_pixel('#', true, &ix, &iy));
    // Attribute 0x4F draws ink in palette 15 on background 4.
    EXPECT_EQ(at(after, 40 * 8 + ix, 12 * 16 + iy), text->palette[15]);
}

TEST_F(FrameProduction, IncrementalFrameWithoutAPreviousFrameAlertsAndRedraws) {
    Image* text = make_screen(0, 80, 25);
    produce();
    for (FrameSlot& slot : frame_slots) {
        uint64_t status = slot.status.load();
        // Marks every slot free while keeping its frame number, so the next incremental update has
        // no previous frame to compare with.
        slot.status.store(make_slot_status(FRAME_FREE, number_of(status)));
    }
    put_cell(text, 0, 0, 'Z', 0x0F);
    std::vector<uint32_t> frame = produce();
    ASSERT_FALSE(scripted_boxes().shown.empty());
    EXPECT_EQ(scripted_boxes().shown.back().text,
              "Text Screen Update: Failed to locate previous frame's data for comparison");
    EXPECT_EQ(scripted_boxes().shown.back().title, "Alert");
    // After the alert a full 640 by 400 frame is still produced.
    EXPECT_EQ(frame.size(), 640u * 400u);
}

TEST_F(FrameProduction, Font14ShowsRowsOneToFourteenAndWideFontsDoubleTheCell) {
    Image* text = make_screen(0, 80, 25);
    put_cell(text, 0, 0, 'W', 0x0F);
    text->font = 14;
    frame_cache_valid = 0;
    std::vector<uint32_t> frame = produce();
    ASSERT_EQ(newest_height(), 25 * 14);
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 8; ++x) {
            // With font 14 each cell is 14 rows tall, and output row y shows glyph row y + 1, so
            // rows 1 to 14 of the 16-row glyph appear.
            const bool ink = font_glyphs_8x16['W' * 128 + (y + 1) * 8 + x] != 0;
            ASSERT_EQ(at(frame, x, y), ink ? text->palette[15] : text->palette[0]);
        }
    }

    show_newest();
    text->font = 17;
    frame_cache_valid = 0;
    frame = produce();
    ASSERT_EQ(newest_width(), 1280);
    ASSERT_EQ(newest_height(), 400);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Font 17 doubles the cell width: a 1280-wide frame in which glyph column x / 2 covers
            // output columns x and x + 1.
            const bool ink = font_glyphs_8x16['W' * 128 + y * 8 + x / 2] != 0;
            ASSERT_EQ(at(frame, x, y, 1280), ink ? text->palette[15] : text->palette[0]);
        }
    }
}

TEST_F(FrameProduction, Mode10PaletteFollowsTheBlinkPhase) {
    Image* screen = make_screen(10, 4, 1);
    // In mode 10 the palette entries hold pseudo-colour numbers that index mode10_colours by blink
    // phase. Pixel indices 0 to 3 are expected to show the numbers written into entries 4 to 7.
    screen->palette[4] = 1;  // black, grey
    screen->palette[5] = 5;  // grey, white
    screen->palette[6] = 6;  // white, black
    screen->palette[7] = 8;  // white, white
    const uint8_t indices[4] = {0, 1, 2, 3};
    std::memcpy(screen->pixels, indices, 4);
    bool seen[2] = {false, false};
    const int64_t deadline = clock_ms() + 3000;
    while (!(seen[0] && seen[1]) && clock_ms() < deadline) {
        // The phase here is bit 9 of clock_ms, so it changes every 512 ms. A frame is checked only
        // if the phase was the same before and after produce and has not been checked yet; the
        // 3000 ms limit spans several phases.
        const int phase = int(clock_ms() >> 9) & 1;
        std::vector<uint32_t> frame = produce();
        if ((int(clock_ms() >> 9) & 1) != phase || seen[phase]) continue;
        seen[phase] = true;
        const int pseudo[4] = {1, 5, 6, 8};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(frame[i], mode10_colours[phase][pseudo[i]]) << "phase " << phase;
        }
        show_newest();
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    EXPECT_EQ(mode10_colours[0][3], 0x808080u);
    EXPECT_EQ(mode10_colours[1][2], 0xFFFFFFu);
}

TEST_F(FrameProduction, PendingHandshakeIsGrantedAndNoSlotIsTaken) {
    make_screen(12, 8, 8);
    screen_change_handshake = HANDSHAKE_REQUESTED;
    // A requested handshake is granted by this call. The counter reads 1 after it and 2 after the
    // next, idle call.
    produce_frame();
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_GRANTED);
    EXPECT_EQ(next_frame_number.load(), 1u);
    screen_change_handshake = HANDSHAKE_IDLE;
    produce_frame();
    EXPECT_EQ(next_frame_number.load(), 2u);
}

TEST_F(FrameProduction, OneFrameRequestEndsAfterTheFrame) {
    make_screen(12, 8, 8);
    // -1 requests one frame; a successful produce sets it to 0.
    auto_display = -1;
    produce_frame();
    EXPECT_EQ(auto_display.load(), 0);
}

TEST_F(FrameProduction, NoFreeSlotAlertsAndLeavesTheHandshakeForTheNextCall) {
    make_screen(12, 8, 8);
    for (int i = 0; i < FRAME_SLOT_COUNT; ++i) {
        // Slot 0 is shown and all others are being written, so no slot can be taken.
        frame_slots[i].status.store(make_slot_status(i == 0 ? FRAME_SHOWN : FRAME_WRITING, 1));
    }
    auto_display = -1;
    produce_frame();
    ASSERT_FALSE(scripted_boxes().shown.empty());
    EXPECT_EQ(scripted_boxes().shown.back().text,
              "Software frame buffer: Failed to find available frame");
    // Because no frame was made, the one-frame request stays at -1 for a later call.
    EXPECT_EQ(auto_display.load(), -1);
}

}  // namespace

namespace {

// The program thread draws and prints (through store_shared) while the producer builds frames
// and a renderer shows them: every frame read must be well-defined and whole.
TEST(FrameProductionConcurrency, ProducerReadsTheScreenWhileItIsDrawnAndShown) {
    start_image_test();
    copy_builtin_glyphs();
    reset_display_words();
    reset_frame_production();
    for (int mode : {12, 0}) {
        // Runs once with a 320 by 200 palette screen and once with an 80 by 25 text screen.
        // frame_cache_valid is cleared because the screen is replaced.
        Image* screen = mode == 12 ? make_screen(12, 320, 200) : make_screen(0, 80, 25);
        frame_cache_valid = 0;
        std::atomic<bool> done{false};
        std::atomic<int> frames{0};
        std::thread drawer([&] {
            uint32_t n = 0;
            while (!done.load()) {
                const size_t bytes =
                    size_t(screen->width) * screen->height * screen->bytes_per_pixel;
                // A stride of 7919, taken modulo the image size, scatters the writes. In mode 12
                // the value n & 15 keeps indices within 16 colours; text bytes take any value.
                store_shared(screen->pixels[(n * 7919u) % bytes], uint8_t(mode == 12 ? n & 15 : n));
                if (mode == 0 && n % 64 == 0) {
                    store_shared(screen->cursor_column, int16_t(1 + n % 80));
                    store_shared(screen->cursor_visible, uint8_t(n & 1));
                }
                // Palette writes keep alpha 0xFF, so every colour the producer can emit is opaque.
                if (n % 256 == 0) store_shared(screen->palette[n % 16], 0xFF000000u | n);
                ++n;
            }
        });
        std::thread renderer([&] {
            while (!done.load()) {
                bool is_new = false;
                int slot = choose_render_slot(&is_new);
                if (slot < 0) continue;
                const FrameSlot& s = frame_slots[slot];
                uint32_t opaque = 0xFF000000u;
                // ANDing every pixel leaves 0xFF000000 only if all of them have a full alpha byte.
                // One torn or unwritten pixel clears a bit and fails the check.
                for (int p = 0; p < s.width * s.height; ++p) opaque &= s.pixels[p];
                EXPECT_EQ(opaque, 0xFF000000u);  // every pixel is a palette colour
                frames += is_new;
            }
        });
        const int64_t deadline = clock_ms() + 20000;
        // Runs at least 300 produce calls and until the renderer has counted 20 new frames, capped
        // at 20 seconds. The blink tick goes up by one per call, flipping the phase every 8 calls.
        for (int i = 0; (i < 300 || frames.load() < 20) && clock_ms() < deadline; ++i) {
            produce_frame();
            blink_ticks.fetch_add(1);
        }
        // Both threads are joined before the screen is replaced for the next mode.
        done = true;
        drawer.join();
        renderer.join();
        EXPECT_GT(frames.load(), 0);
    }
    reset_frame_production();
}

}  // namespace

namespace {

TEST_F(FrameProduction, EightBitImageLooksUpEveryIndex) {
    Image* screen = make_screen(13, 160, 2);
    // The first row uses only colours 0-15, the second all 256, so both ways of looking up
    // colours are taken.
    for (int x = 0; x < 160; ++x) {
        screen->pixels[x] = uint8_t(x % 16);
        // The second row goes from index 255 down to 96.
        screen->pixels[160 + x] = uint8_t(255 - x);
    }
    std::vector<uint32_t> frame = produce();
    ASSERT_EQ(frame.size(), 320u);
    // Each of the 320 pixels must equal the palette entry named by its own byte.
    for (int i = 0; i < 320; ++i) ASSERT_EQ(frame[i], screen->palette[screen->pixels[i]]) << i;
}

}  // namespace
