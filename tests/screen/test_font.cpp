/*
 * Checks the built-in glyph tables, the per-handle font tables, text attributes, set_font, the
 * font size queries, and draw_character on graphics and text images. The Fonts fixture rebuilds
 * the image table, the font tables, the working glyph copies and the palettes before each test, so
 * a test that rewrites a glyph or clears a font flag leaves nothing behind. An image is named by
 * handle, which is its negated slot number, or, for a screen page, by a non-negative page number.
 * set_font without a target and draw_character act on the write image chosen with set_write_image.
 * Errors are read back from pending_error, and while one is pending set_font and the queries
 * change nothing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/display_words.h"
#include "core/errors.h"
#include "screen/font.h"
#include "screen/font_data.h"
#include "screen/image.h"
#include "screen/palette.h"

namespace {

// Error codes the tests expect to find in pending_error, compared by value.
constexpr int32_t ILLEGAL = 5;
constexpr int32_t INVALID_HANDLE = 258;

// Glyphs lie back to back, GLYPH_8X16_BYTES each, one byte per pixel and row by row, so the glyph
// for code 'A' starts at 65 * GLYPH_8X16_BYTES.
const uint8_t* glyph16(int code) {
    return &BUILTIN_GLYPHS_8X16[size_t(code) * GLYPH_8X16_BYTES];
}
// Same layout for the 8 x 8 table, GLYPH_8X8_BYTES per glyph.
const uint8_t* glyph8(int code) {
    return &BUILTIN_GLYPHS_8X8[size_t(code) * GLYPH_8X8_BYTES];
}

// Rows of a glyph that hold any ink.
std::vector<int> inked_rows(const uint8_t* glyph, int rows) {
    // The row indices come out ascending, and each row appears at most once because the inner loop
    // breaks at the first inked pixel.
    std::vector<int> result;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < GLYPH_WIDTH; ++c) {
            if (glyph[r * GLYPH_WIDTH + c] != 0) {
                result.push_back(r);
                break;
            }
        }
    }
    return result;
}

// A glyph row as text, '#' for ink.
std::string row_text(const uint8_t* glyph, int row) {
    std::string text;
    // For example, a row whose pixels 2 to 5 hold ink reads "..####..".
    for (int c = 0; c < GLYPH_WIDTH; ++c) text += glyph[row * GLYPH_WIDTH + c] != 0 ? '#' : '.';
    return text;
}

// Pins the built-in data to exactly two byte values, 0 and GLYPH_INK, even though the row drawer
// treats any non-zero byte as ink.
TEST(GlyphData, EveryByteIsBackgroundOrInk) {
    for (uint8_t b : BUILTIN_GLYPHS_8X8) ASSERT_TRUE(b == 0 || b == GLYPH_INK);
    for (uint8_t b : BUILTIN_GLYPHS_8X16) ASSERT_TRUE(b == 0 || b == GLYPH_INK);
}

// In both tables code 0x20 is all background and 0xDB is all ink. The 8 x 16 'A' inks exactly rows
// 2 to 11, which the fill-mode check in LetterAInEachPrintMode depends on.
TEST(GlyphData, BlankFullBlockAndLetterA) {
    for (int i = 0; i < GLYPH_8X8_BYTES; ++i) {
        EXPECT_EQ(glyph8(0x20)[i], 0) << i;
        EXPECT_EQ(glyph8(0xDB)[i], GLYPH_INK) << i;
    }
    for (int i = 0; i < GLYPH_8X16_BYTES; ++i) {
        EXPECT_EQ(glyph16(0x20)[i], 0) << i;
        EXPECT_EQ(glyph16(0xDB)[i], GLYPH_INK) << i;
    }
    EXPECT_EQ(inked_rows(glyph16('A'), 16), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_FALSE(inked_rows(glyph8(0x01), 8).empty());  // smiling face
    EXPECT_FALSE(inked_rows(glyph16(0x01), 16).empty());
}

// The u with diaeresis is the u with two dots above it, apart by at least one empty row.
TEST(GlyphData, UWithDiaeresisIsAUWithDots) {
    // Pairs a glyph lookup with its row count so that one loop checks both tables.
    struct Font {
        const uint8_t* (*glyph)(int);
        int rows;
    } fonts[] = {{glyph8, 8}, {glyph16, 16}};
    for (const Font& f : fonts) {
        const uint8_t* u = f.glyph('u');
        const uint8_t* u_umlaut = f.glyph(0x81);
        const std::vector<int> u_rows = inked_rows(u, f.rows);
        ASSERT_FALSE(u_rows.empty());
        // From u's first inked row down, the two glyphs must agree row for row; only the rows
        // above it may differ, and that is where the dots go.
        for (int r = u_rows.front(); r < f.rows; ++r) {
            EXPECT_EQ(row_text(u_umlaut, r), row_text(u, r)) << "row " << r;
        }
        const std::vector<int> all = inked_rows(u_umlaut, f.rows);
        // The first inked row of the umlaut glyph is taken to be the dots row; since the rows from
        // u's first inked row down are equal, this row lies above them.
        const int dots = all.front();
        EXPECT_LT(dots + 1, u_rows.front());  // an empty row between dots and u
        // The dots row holds two separate runs of ink.
        const std::string text = row_text(u_umlaut, dots);
        // A run starts at a '#' that is either at the start of the row or follows a '.', so
        // ".##..##." counts 2 runs and "..####.." counts 1.
        int runs = 0;
        for (size_t i = 0; i < text.size(); ++i)
            runs += text[i] == '#' && (i == 0 || text[i - 1] == '.');
        EXPECT_EQ(runs, 2) << text;
    }
}

// The 8 x 8 font's codes 0x9B, 0x9D and 0xAF hold the cent, yen and right guillemet.
TEST(GlyphData, CodePage437SignsOfThe8x8Font) {
    struct Case {
        int code;
        const char* rows[8];
    } cases[] = {
        {0x9B,
         {"...##...", "...##...", ".######.", "##......", "##......", ".######.", "...##...",
          "...##..."}},
        {0x9D,
         {".##..##.", ".##..##.", "..####..", ".######.", "...##...", ".######.", "...##...",
          "...##..."}},
        {0xAF,
         {"........", "##..##..", ".##..##.", "..##..##", ".##..##.", "##..##..", "........",
          "........"}},
    };
    for (const Case& c : cases) {
        for (int r = 0; r < 8; ++r) EXPECT_EQ(row_text(glyph8(c.code), r), c.rows[r]) << c.code;
    }
}

class Fonts : public ::testing::Test {
protected:
    // Font tables are zeroed before fill_font_tables so that the handles it leaves unset read
    // width 0, height 0 and flags 0, and so that a flag cleared by one test is back for the next.
    // copy_builtin_glyphs rewrites the working glyph tables, which undoes set_glyph16.
    void SetUp() override {
        pending_error = 0;
        event_pending = 0;
        reset_display_words();
        auto_display = 0;  // no frame producer in these tests unless one is started
        init_image_table();
        std::memset(font_widths, 0, sizeof font_widths);
        std::memset(font_heights, 0, sizeof font_heights);
        std::memset(font_flags, 0, sizeof font_flags);
        fill_font_tables();
        copy_builtin_glyphs();
        copy_builtin_palettes();
    }
    void TearDown() override {
        pending_error = 0;
        reset_display_words();
    }

    // Selects the new image by handle, the negated slot. EXPECT_NE records a failed creation but
    // does not stop the test.
    Image* make_write_image(int32_t width, int32_t height, int32_t mode) {
        const int32_t slot = create_image(width, height, mode);
        EXPECT_NE(slot, 0);
        set_write_image(-slot);
        return image_at(slot);
    }

    // An 80 x 25 text screen with pages 0 and 3 created, page 0 the write image.
    void make_text_screen() {
        // Page 0 is made by hand: the image gets SCREEN_PAGE and pages[0] gets its slot, then
        // set_write_image(0) selects it by page number. get_page(3) then adds page 3 alone, so
        // pages 1 and 2 stay absent.
        const int32_t slot = create_image(80, 25, 0);
        image_at(slot)->flags |= SCREEN_PAGE;
        pages[0] = slot;
        set_write_image(0);
        ASSERT_NE(get_page(3), 0);
    }
};

// Handles 8, 14 and 16 are 8 wide with cells 8, 14 and 16 high; handles 9, 15 and 17 have the same
// heights at 16 wide. All six have flags 16 and no record. Handles 0, 10, 32 and 48 stay all zero,
// and out-of-range handles such as -1 and 49 give a cell size of 0.
TEST_F(Fonts, TablesOfTheBuiltInHandles) {
    struct Case {
        int32_t handle;
        int32_t width;
        int32_t height;
        uint32_t flags;
    } cases[] = {
        {8, 8, 8, 16},    {14, 8, 14, 16}, {16, 8, 16, 16}, {9, 16, 8, 16}, {15, 16, 14, 16},
        {17, 16, 16, 16}, {0, 0, 0, 0},    {10, 0, 0, 0},   {32, 0, 0, 0},  {48, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font_widths[c.handle], c.width) << c.handle;
        EXPECT_EQ(font_heights[c.handle], c.height) << c.handle;
        EXPECT_EQ(font_flags[c.handle], c.flags) << c.handle;
        EXPECT_EQ(font_records[c.handle], nullptr) << c.handle;
    }
    EXPECT_EQ(font_cell_width(-1), 0);
    EXPECT_EQ(font_cell_height(49), 0);
}

TEST_F(Fonts, WorkingGlyphTablesAreCopies) {
    EXPECT_EQ(std::memcmp(font_glyphs_8x8, BUILTIN_GLYPHS_8X8.data(), GLYPHS_8X8_SIZE), 0);
    EXPECT_EQ(std::memcmp(font_glyphs_8x16, BUILTIN_GLYPHS_8X16.data(), GLYPHS_8X16_SIZE), 0);
}

// 7 on 0 gives 0x07, and 15 on 1 gives 0x1F with the background in the high nibble. 16 on 0 gives
// 0x80, so the 16 of the foreground lands in the top bit, and 31 on 4 gives 0xCF. The last case
// combines a 16 in the foreground with background 15 and expects 0x7F.
TEST_F(Fonts, TextAttribute) {
    struct Case {
        uint32_t foreground;
        uint32_t background;
        uint8_t attribute;
    } cases[] = {
        {7, 0, 0x07}, {15, 1, 0x1F}, {31, 4, 0xCF}, {16, 0, 0x80}, {0, 7, 0x70}, {31, 15, 0x7F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_attribute(c.foreground, c.background), c.attribute)
            << c.foreground << "/" << c.background;
    }
}

// With true, the given handle is used, and only 8, 14 and 16 are accepted. The double-width 9, 15
// and 17 raise INVALID_HANDLE and return 0 even though their table entries are filled.
TEST_F(Fonts, FontWidthAndHeightOfAGivenFont) {
    make_write_image(64, 48, 12);
    struct Case {
        int32_t font;
        int32_t width;
        int32_t height;
        int32_t error;
    } cases[] = {
        {8, 8, 8, 0},
        {14, 8, 14, 0},
        {16, 8, 16, 0},
        {9, 0, 0, INVALID_HANDLE},
        {15, 0, 0, INVALID_HANDLE},
        {17, 0, 0, INVALID_HANDLE},
        {10, 0, 0, INVALID_HANDLE},
        {0, 0, 0, INVALID_HANDLE},
        {32, 0, 0, INVALID_HANDLE},
        {48, 0, 0, INVALID_HANDLE},
        {-1, 0, 0, INVALID_HANDLE},
        {1000, 0, 0, INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        // Each query starts with no error pending, because a pending one makes it return 0 without
        // checking the handle.
        pending_error = 0;
        EXPECT_EQ(font_width(c.font, true), c.width) << c.font;
        EXPECT_EQ(pending_error.load(), c.error) << c.font;
        pending_error = 0;
        EXPECT_EQ(font_height(c.font, true), c.height) << c.font;
        EXPECT_EQ(pending_error.load(), c.error) << c.font;
    }
}

// With false, the handle argument is ignored and the write image's font is used; a mode 12 image
// starts with font 16, which is 8 x 16.
TEST_F(Fonts, FontWidthAndHeightOfTheWriteImage) {
    Image* image = make_write_image(64, 48, 12);
    EXPECT_EQ(font_width(0, false), 8);
    EXPECT_EQ(font_height(0, false), 16);
    set_font(9, 0, false);  // accepted by set_font although not by the queries
    EXPECT_EQ(image->font, 9);
    // After set_font(9) this form reports 16 x 8, so it reads handle 9's table entries directly
    // instead of refusing the handle as the given-handle form does.
    EXPECT_EQ(font_width(0, false), 16);
    EXPECT_EQ(font_height(0, false), 8);
    EXPECT_EQ(character_width('W'), 16);
    EXPECT_EQ(pending_error.load(), 0);

    // A pending error makes both forms return 0 and leaves the error code as it was.
    pending_error = 53;
    EXPECT_EQ(font_width(8, true), 0);
    EXPECT_EQ(font_height(0, false), 0);
    EXPECT_EQ(pending_error.load(), 53);
}

// Handles with no filled table entry, negative handles and handles past 48 raise INVALID_HANDLE
// and leave the image's default font 16 in place.
TEST_F(Fonts, SetFontRefusesHandlesWithoutAFont) {
    Image* image = make_write_image(64, 48, 12);
    for (int32_t font : {10, 0, 7, 13, 18, 31, 32, 48, 49, -1}) {
        pending_error = 0;
        set_font(font, 0, false);
        EXPECT_EQ(pending_error.load(), INVALID_HANDLE) << font;
        EXPECT_EQ(image->font, 16) << font;
    }
    pending_error = 0;
    set_font(8, -1, true);  // no image in slot 1
    EXPECT_EQ(pending_error.load(), INVALID_HANDLE);
    EXPECT_EQ(image->font, 16);

    // A pending error stops set_font before it changes anything, even for a valid handle.
    pending_error = 5;
    set_font(8, 0, false);
    EXPECT_EQ(image->font, 16);
}

// On a graphics image, set_font puts the cursor and the print top at 1 and the print bottom at
// image height / cell height - 1. Traced for a 480-high image: 480 / 8 = 60 gives 59, 480 / 14 =
// 34 gives 33, and 480 / 16 = 30 gives 29. Cell width plays no part, so 9, 15 and 17 give the same
// bottoms as 8, 14 and 16.
TEST_F(Fonts, SetFontOnAGraphicsImageResetsCursorAndScrollingRange) {
    struct Case {
        int32_t font;
        int16_t bottom;  // of a 640 x 480 image
    } cases[] = {{8, 59}, {9, 59}, {14, 33}, {15, 33}, {16, 29}, {17, 29}};
    Image* image = make_write_image(640, 480, 12);
    for (const Case& c : cases) {
        image->cursor_column = 5;
        image->cursor_row = 7;
        image->view_print_top = 3;
        set_font(c.font, 0, false);
        EXPECT_EQ(image->font, c.font);
        EXPECT_EQ(image->cursor_column, 1);
        EXPECT_EQ(image->cursor_row, 1);
        EXPECT_EQ(image->view_print_top, 1);
        EXPECT_EQ(image->view_print_bottom, c.bottom) << c.font;
    }
    // A cell taller than the image still leaves a one-row range.
    Image* small = make_write_image(16, 10, 12);
    set_font(16, 0, false);
    // 10 / 16 gives 0 rows, so 0 - 1 would be -1, but the bottom is held at 1.
    EXPECT_EQ(small->view_print_bottom, 1);

    // The target may be another image than the write image.
    const int32_t other = create_image(64, 64, 13);
    // With true, the second argument names the target by handle. For a 64-high image, 64 / 16 = 4
    // rows gives bottom 3, and the write image small keeps its font of 16.
    set_font(16, -other, true);
    EXPECT_EQ(image_at(other)->font, 16);
    EXPECT_EQ(image_at(other)->view_print_bottom, 3);
    EXPECT_EQ(small->font, 16);
}

// set_font on a screen page changes every existing page's font but keeps their cursors and their
// 80 x 25 size. The print bottom stays 24, one below the row count, whatever the cell height. The
// call also clears frame_cache_valid, and with auto_display 0 it ends with the handshake idle
// without waiting for anything.
TEST_F(Fonts, SetFontOnTheTextScreenChangesEveryPageAndKeepsCursors) {
    make_text_screen();
    Image* page0 = image_at(pages[0]);
    Image* page3 = image_at(pages[3]);
    page0->cursor_column = 10;
    page0->cursor_row = 5;
    page3->cursor_column = 2;
    page3->cursor_row = 24;
    // Set here so that the test can see set_font clear it.
    frame_cache_valid = 1;

    // Page 3 is the named target, yet page 0 changes as well.
    set_font(9, 3, true);

    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(page0->font, 9);
    EXPECT_EQ(page3->font, 9);
    EXPECT_EQ(page0->cursor_column, 10);
    EXPECT_EQ(page0->cursor_row, 5);
    EXPECT_EQ(page3->cursor_row, 24);
    EXPECT_EQ(page0->view_print_bottom, 24);
    EXPECT_EQ(page0->width, 80);  // columns and contents stay
    EXPECT_EQ(frame_cache_valid.load(), 0);
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_IDLE);

    // An off-screen text image gets the font alone, with the cursor reset.
    Image* loose = make_write_image(40, 25, 0);
    loose->cursor_row = 9;
    set_font(8, 0, false);
    EXPECT_EQ(loose->font, 8);
    EXPECT_EQ(loose->cursor_row, 1);
    EXPECT_EQ(page0->font, 9);
}

// With handle 14's flags cleared, set_font on a text screen page raises ILLEGAL and keeps font 16;
// the fixture restores the flags for the next test.
TEST_F(Fonts, SetFontRefusesAFontNotMeantForTextImages) {
    make_text_screen();
    font_flags[14] = 0;
    set_font(14, 0, false);
    EXPECT_EQ(pending_error.load(), ILLEGAL);
    EXPECT_EQ(image_at(pages[0])->font, 16);

    // On a graphics image the flag does not matter.
    pending_error = 0;
    Image* image = make_write_image(64, 48, 12);
    set_font(14, 0, false);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(image->font, 14);
}

// Waits up to two seconds for the handshake to reach a state.
bool wait_for_handshake(int32_t state) {
    // The acquire loads make writes done before the other thread's release store visible once its
    // state is seen. The two-second limit makes a broken exchange fail the test instead of hanging
    // it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (screen_change_handshake.load(std::memory_order_acquire) != state) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// A frame producer stand-in: grants the handshake and notes the fonts it sees while the
// request is open and after it is released.
TEST_F(Fonts, ConcurrencyTextScreenFontWaitsForTheProducersGrant) {
    // With auto_display 1, set_font on the text screen first sets REQUESTED and waits for GRANTED,
    // then changes the pages, and finally puts the handshake back to IDLE. The producer reads page
    // 0's font at request time, expecting the old 16, and page 3's font after release, expecting
    // 17.
    make_text_screen();
    Image* page0 = image_at(pages[0]);
    Image* page3 = image_at(pages[3]);
    auto_display = 1;
    bool requested = false;
    bool released = false;
    int32_t font_at_request = -1;
    int32_t font_after_release = -1;
    std::thread producer([&] {
        // The flags and font copies are written only by the producer thread and read only after
        // join, which orders them for the main thread.
        requested = wait_for_handshake(HANDSHAKE_REQUESTED);
        if (requested) font_at_request = page0->font;
        // Granting even without a request lets a writer that never asked finish.
        screen_change_handshake.store(HANDSHAKE_GRANTED, std::memory_order_release);
        released = wait_for_handshake(HANDSHAKE_IDLE);
        if (released) font_after_release = page3->font;
    });
    // Blocks until the producer grants the change. The join that follows makes the captured values
    // complete before they are checked.
    set_font(17, 0, false);
    producer.join();
    EXPECT_TRUE(requested);
    EXPECT_TRUE(released);
    EXPECT_EQ(font_at_request, 16);
    EXPECT_EQ(font_after_release, 17);
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_IDLE);
}

// draw_character on graphics images.
class DrawCharacter : public Fonts {
protected:
    // Indexes row by row at one byte per pixel, so it suits only one-byte-per-pixel images.
    uint8_t pixel(const Image* image, int x, int y) {
        return image->pixels[size_t(y) * image->width + size_t(x)];
    }
    void fill(Image* image, uint8_t value) {
        // Writes width * height bytes, which also assumes one byte per pixel.
        std::memset(image->pixels, value, size_t(image->width) * image->height);
    }
    // Puts a test glyph into the working 8 x 16 table.
    void set_glyph16(int code, const std::vector<std::string>& rows) {
        // '#' becomes GLYPH_INK and any other character becomes 0; rows past rows.size() keep
        // their old bytes.
        for (size_t r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < GLYPH_WIDTH; ++c) {
                font_glyphs_8x16[code * GLYPH_8X16_BYTES + int(r) * GLYPH_WIDTH + c] =
                    rows[r][c] == '#' ? GLYPH_INK : 0;
            }
        }
    }
};

// Column 2, row 1 with an 8 x 16 cell covers x 8 to 15 and y 0 to 15. Mode 1 paints only ink
// pixels, in the foreground colour; mode 2 paints only background pixels, in the background
// colour; mode 3 paints both; modes 0 and 4 paint nothing. Every pixel outside the cell must stay
// 9.
TEST_F(DrawCharacter, LetterAInEachPrintMode) {
    // The cell of "A" at column 2, row 1 of a 32 x 32 image with font 16, over a drawing of
    // colour 9: ink and background pixels by print mode.
    struct Case {
        uint8_t print_mode;
        int ink;         // expected colour of ink pixels
        int background;  // and of the others
    } cases[] = {{1, 15, 9}, {2, 9, 0}, {3, 15, 0}, {0, 9, 9}, {4, 9, 9}};
    Image* image = make_write_image(32, 32, 12);
    image->foreground_colour = 15;
    image->background_colour = 0;
    for (const Case& c : cases) {
        fill(image, 9);
        image->print_mode = c.print_mode;
        image->cursor_column = 2;
        image->cursor_row = 1;
        draw_character('A');
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                int expected = 9;
                if (x >= 8 && x < 16 && y < 16) {
                    expected = glyph16('A')[y * 8 + (x - 8)] != 0 ? c.ink : c.background;
                }
                ASSERT_EQ(pixel(image, x, y), expected)
                    << "mode " << int(c.print_mode) << " at " << x << "," << y;
            }
        }
        // draw_character leaves the cursor where it was.
        EXPECT_EQ(image->cursor_column, 2);
        EXPECT_EQ(image->cursor_row, 1);
    }
    // In fill mode the ink lies on rows 2-11 of the cell only.
    image->print_mode = 3;
    fill(image, 0);
    draw_character('A');
    for (int y = 0; y < 16; ++y) {
        bool any = false;
        for (int x = 8; x < 16; ++x) any = any || pixel(image, x, y) == 15;
        EXPECT_EQ(any, y >= 2 && y <= 11) << "row " << y;
    }
}

// Column 80, row 29 on a 640 x 480 image covers x from 79 * 8 = 632 to 639 and y from 28 * 16 =
// 448 to 463. The block is drawn in foreground 15, not in draw_colour, which stays 3.
TEST_F(DrawCharacter, LastCellOfTheMode12Screen) {
    Image* image = make_write_image(640, 480, 12);
    image->cursor_column = 80;
    image->cursor_row = 29;
    image->draw_colour = 3;
    draw_character(0xDB);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool inside = x >= 632 && x <= 639 && y >= 448 && y <= 463;
            ASSERT_EQ(pixel(image, x, y), inside ? 15 : 0) << x << "," << y;
        }
    }
    EXPECT_EQ(image->draw_colour, 3u);
}

// Fonts 14 and 15 draw rows 1 to 14 of the 16-row glyph, dropping rows 0 and 15, in cells 14 high,
// so row 3 starts at y 2 * 14 = 28. Fonts 16 and 17 draw all 16 rows. Fonts 15 and 17 have 16-wide
// cells, so column 2 starts at x 16 instead of 8.
TEST_F(DrawCharacter, CellGeometryAndGlyphRowsOfEachFont) {
    // A test glyph: a mark in row 0, a pattern in row 1, and a mark in row 15, so that the rows
    // each font takes are visible. Double-width fonts draw every glyph pixel twice.
    set_glyph16(0xF0, {"#.......", "#.#....#", "........", "........", "........", "........",
                       "........", "........", "........", "........", "........", "........",
                       "........", "........", "..####..", ".......#"});
    struct Case {
        int32_t font;
        int x0;  // cell at column 2, row 3
        int y0;
        std::vector<std::string> rows;  // expected cell, '#' = 15
    } cases[] = {
        {16,
         8,
         32,
         {"#.......", "#.#....#", "........", "........", "........", "........", "........",
          "........", "........", "........", "........", "........", "........", "........",
          "..####..", ".......#"}},
        {14,
         8,
         28,
         {"#.#....#", "........", "........", "........", "........", "........", "........",
          "........", "........", "........", "........", "........", "........", "..####.."}},
        {17,
         16,
         32,
         {"##..............", "##..##........##", "................", "................",
          "................", "................", "................", "................",
          "................", "................", "................", "................",
          "................", "................", "....########....", "..............##"}},
        {15,
         16,
         28,
         {"##..##........##", "................", "................", "................",
          "................", "................", "................", "................",
          "................", "................", "................", "................",
          "................", "....########...."}},
    };
    for (const Case& c : cases) {
        // A fresh image for each font, so each case starts from the kind's defaults.
        Image* image = make_write_image(64, 80, 12);
        image->font = c.font;
        image->cursor_column = 2;
        image->cursor_row = 3;
        fill(image, 7);
        draw_character(0xF0);
        const int w = int(c.rows[0].size());
        const int h = int(c.rows.size());
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 64; ++x) {
                int expected = 7;
                if (x >= c.x0 && x < c.x0 + w && y >= c.y0 && y < c.y0 + h) {
                    expected = c.rows[y - c.y0][x - c.x0] == '#' ? 15 : 0;
                }
                ASSERT_EQ(pixel(image, x, y), expected)
                    << "font " << c.font << " " << x << "," << y;
            }
        }
    }
}

TEST_F(DrawCharacter, EightLineFontsUseThe8x8Glyphs) {
    for (int32_t font : {8, 9}) {
        Image* image = make_write_image(64, 32, 12);
        image->font = font;
        image->cursor_column = 1;
        image->cursor_row = 2;
        draw_character(0x9B);
        // Font 9 doubles each glyph column: glyph column x / scale means pixels 6 and 7 both read
        // column 3. Row 2 of an 8-high cell starts at y 8.
        const int scale = font == 9 ? 2 : 1;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 64; ++x) {
                int expected = 0;
                if (x < 8 * scale && y >= 8 && y < 16) {
                    expected = glyph8(0x9B)[(y - 8) * 8 + x / scale] != 0 ? 15 : 0;
                }
                ASSERT_EQ(pixel(image, x, y), expected) << font << " " << x << "," << y;
            }
        }
    }
}

TEST_F(DrawCharacter, CodesAreBytesAndColoursGoThroughTheWriteRule) {
    Image* image = make_write_image(16, 16, 12);
    image->foreground_colour = 31;  // stored AND colour_mask
    image->background_colour = 0x12;
    // Only the low byte of the code counts, so 0x1DB draws 0xDB, which is all ink; row 5 shows 31
    // masked down to 15.
    draw_character(0x100 + 0xDB);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(image, x, 5), 15);
    // Likewise 0x120 draws 0x20, all background, in 0x12 masked down to 2.
    draw_character(0x120);  // a blank
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(image, x, 5), 2);

    // In 32-bit mode the foreground is written unchanged onto ink pixels. The cursor at 1, 1 puts
    // the cell over the whole 8 x 16 image, so pixel i matches glyph byte i.
    Image* colour = make_write_image(8, 16, 32);
    colour->foreground_colour = 0xFF102030u;
    colour->background_colour = 0x00FFFFFFu;  // alpha 0: blending leaves the pixel
    auto* pixels = reinterpret_cast<uint32_t*>(colour->pixels);
    for (int i = 0; i < 8 * 16; ++i) pixels[i] = 0xFF000080u;
    draw_character('A');
    for (int i = 0; i < 8 * 16; ++i) {
        const bool ink = glyph16('A')[i] != 0;
        ASSERT_EQ(pixels[i], ink ? 0xFF102030u : 0xFF000080u) << i;
    }
}

TEST_F(DrawCharacter, TextImageStoresCharacterAndAttribute) {
    // On text images each cell is two bytes, character then attribute, at ((row - 1) * 80 + column
    // - 1) * 2. Code 0x141 stores 'A', and 31 on 4 gives attribute 0xCF, as in TextAttribute.
    // Every other byte must be unchanged.
    Image* image = make_write_image(80, 25, 0);
    std::vector<uint8_t> before(image->pixels, image->pixels + 80 * 25 * 2);
    image->foreground_colour = 31;
    image->background_colour = 4;
    image->cursor_column = 3;
    image->cursor_row = 2;
    draw_character(0x141);
    const size_t cell = (1 * 80 + 2) * 2;
    before[cell] = 'A';
    before[cell + 1] = 0xCF;
    EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + 80 * 25 * 2), before);
    EXPECT_EQ(image->cursor_column, 3);
}

}  // namespace
