/*
 * Checks clear_screen on an 80 by 25 text screen, a mode 12 palette screen and a 32-bit image, and
 * checks fill_rect. Each fixture writes a known pattern and calls clear_screen with a method, a
 * colour and presence bits that say which of the two were given. It then checks which rows or
 * pixels were blanked, where the cursor and the last point went, and which drawing state was
 * reset. A refused call must raise error 5 and leave pixels and cursor as they were; a call made
 * while an error is pending does nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/errors.h"
#include "screen/clear_screen.h"
#include "screen/coordinates.h"
#include "screen/palette.h"
#include "screen/pixels.h"
#include "screen/text_fixture.h"

namespace {

// Error code that a refused method or colour leaves in pending_error.
constexpr int32_t ILLEGAL = 5;
// Presence bits: without them, the method and colour count as not given, which for the method
// clears the text range and the last row instead of everything.
constexpr uint32_t METHOD = CLEAR_METHOD_GIVEN;
constexpr uint32_t COLOUR = CLEAR_COLOUR_GIVEN;

class TextClear : public ::testing::Test {
protected:
    void SetUp() override {
        screen = start_text_screen();
        ASSERT_EQ(pending_error.load(), 0);
    }
    // Fills every byte of the 80 by 25 cells, character and attribute alike, so a row left alone
    // reads '#' in both.
    void scribble() {
        for (int i = 0; i < 80 * 25 * 2; ++i) screen->pixels[i] = uint8_t('#');
    }
    // Rows are 1-based and each takes 160 bytes, two per column.
    bool row_is(int row, uint8_t character, uint8_t attribute) const {
        const uint8_t* cell = screen->pixels + size_t(row - 1) * 160;
        for (int column = 0; column < 80; ++column) {
            if (cell[column * 2] != character || cell[column * 2 + 1] != attribute) return false;
        }
        return true;
    }
    Image* screen = nullptr;
};

// With nothing given, the whole text screen becomes spaces on attribute 0x07 and the cursor goes
// home.
TEST_F(TextClear, StartUpScreenBecomesBlankWithTheCursorHome) {
    scribble();
    put_cursor(screen, 30, 10);
    clear_screen(0, 0, 0);
    for (int row = 1; row <= 25; ++row) ASSERT_TRUE(row_is(row, 32, 0x07)) << row;
    EXPECT_EQ(screen->cursor_column, 1);
    EXPECT_EQ(screen->cursor_row, 1);
}

// The clear sets background bits 4-6 from the low three bits of a given colour (9 gives 0x10,
// 65535 gives 0x70), or else from the background colour (5 gives 0x50); a foreground of 16 or more
// sets bit 7, so 31 gives 0x8F and 20 gives 0x84.
TEST_F(TextClear, BlankCellsKeepTheForegroundAndTakeTheFillAsBackground) {
    const struct {
        uint32_t foreground;
        uint32_t background;
        bool colour_given;
        uint32_t colour;
        uint8_t attribute;
    } cases[] = {
        {15, 0, false, 0, 0x0F}, {31, 0, false, 0, 0x8F}, {7, 0, true, 9, 0x17},
        {31, 2, true, 9, 0x9F},  {7, 5, false, 0, 0x57},  {20, 0, true, 65535, 0xF4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.foreground << " on " << c.colour);
        scribble();
        screen->foreground_colour = c.foreground;
        screen->background_colour = c.background;
        clear_screen(0, c.colour, c.colour_given ? COLOUR : 0);
        ASSERT_EQ(pending_error.load(), 0);
        EXPECT_TRUE(row_is(1, 32, c.attribute));
        EXPECT_TRUE(row_is(25, 32, c.attribute));
    }
}

// With rows 5-10 as the text range, method 1 leaves a text screen untouched; every method still
// moves the cursor to column 1 of the range's top row and resets the drawing angle and scale.
TEST_F(TextClear, MethodsChooseTheRows) {
    const struct {
        const char* what;
        int32_t method;
        uint32_t presence;
        std::vector<int> cleared;  // rows 1-25 as 0/1
    } cases[] = {
        // range 5-10: nothing given clears the range and the last row
        {"none", 0, 0, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"whole", 0, METHOD, std::vector<int>(25, 1)},
        {"view", 1, METHOD, std::vector<int>(25, 0)},
        {"range", 2, METHOD, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_view_print(5, 10, true);
        scribble();
        put_cursor(screen, 40, 20);
        // A held cursor, an angle and a scale are set so the test sees which of them the clear
        // resets.
        screen->print_hold = 1;
        screen->draw_angle = 90;
        screen->draw_scale = 3;
        clear_screen(c.method, 0, c.presence);
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(row_is(row, 32, 0x07), c.cleared[size_t(row - 1)] == 1) << row;
            if (!c.cleared[size_t(row - 1)]) {
                EXPECT_TRUE(row_is(row, '#', '#')) << row;
            }
        }
        EXPECT_EQ(screen->cursor_column, 1);
        EXPECT_EQ(screen->cursor_row, 5);
        EXPECT_EQ(screen->print_hold, 1);  // clearing leaves the held cursor alone
        EXPECT_EQ(screen->draw_angle, 0.0);
        EXPECT_EQ(screen->draw_scale, 1.0);
    }
}

// Methods outside 0-2 and colours above 65535 are refused, even when paired with a valid method.
TEST_F(TextClear, BadMethodOrColourChangesNothing) {
    const struct {
        int32_t method;
        uint32_t colour;
        uint32_t presence;
    } cases[] = {
        {3, 0, METHOD},
        {-1, 0, METHOD},
        {0, 65536, COLOUR},
        {0, 0xFFFFFFFFu, COLOUR | METHOD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.method << " / " << c.colour);
        // Cleared each round, because a pending error makes clear_screen do nothing, as the last
        // call below checks.
        pending_error = 0;
        scribble();
        put_cursor(screen, 40, 20);
        clear_screen(c.method, c.colour, c.presence);
        EXPECT_EQ(pending_error.load(), ILLEGAL);
        EXPECT_TRUE(row_is(1, '#', '#'));
        EXPECT_EQ(screen->cursor_column, 40);
        EXPECT_EQ(screen->cursor_row, 20);
    }
    pending_error = 0;
    raise_error(ILLEGAL);
    clear_screen(0, 0, 0);  // while an error is pending: nothing
    EXPECT_TRUE(row_is(1, '#', '#'));
}

// Mode 12 gives 640 by 480 pixels of one byte each; the pattern gives row y the value y % 15 + 1,
// as the range test reads back.
class Mode12Clear : public ::testing::Test {
protected:
    void SetUp() override {
        start_text_screen();
        screen = select_screen_mode(12);
        ASSERT_EQ(pending_error.load(), 0);
        fill_rows_with_pattern(screen);
    }
    Image* screen = nullptr;
};

// Under the flyby world window, every byte is zeroed and the last point becomes the centre pixel
// (320, 240) in world units, the same values the coordinates tests derive.
TEST_F(Mode12Clear, FlybyPassClearsEveryPixelAndCentresTheLastPoint) {
    set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
    screen->last_x = 500;
    screen->last_y = -300;
    put_cursor(screen, 20, 7);
    clear_screen(0, 0, 0);
    EXPECT_EQ(nonzero_bytes(screen), 0u);
    EXPECT_EQ(screen->last_x, 0.9859155416488647f);
    EXPECT_EQ(screen->last_y, -0.9394572377204895f);
    EXPECT_EQ(screen->cursor_column, 1);
    EXPECT_EQ(screen->cursor_row, 1);
}

// Methods 0 and 1 put the last point at pixel (320, 240); method 2 clears only text rows and
// leaves it at (5, 6).
TEST_F(Mode12Clear, WithoutAWorldWindowTheLastPointIsThePixelCentre) {
    const struct {
        int32_t method;
        uint32_t presence;
        float x;
        float y;
    } cases[] = {{0, 0, 320, 240}, {0, METHOD, 320, 240}, {1, METHOD, 320, 240}, {2, METHOD, 5, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.method << "/" << c.presence);
        screen->last_x = 5;
        screen->last_y = 6;
        clear_screen(c.method, 0, c.presence);
        EXPECT_EQ(screen->last_x, c.x);
        EXPECT_EQ(screen->last_y, c.y);
    }
}

// Rows 464-479 keep the pattern while every row above takes colour 3; columns are sampled every 71
// pixels, plus the last one.
TEST_F(Mode12Clear, TextRangeMethodKeepsTheLastTextRow) {
    clear_screen(CLEAR_TEXT_RANGE, 3, METHOD | COLOUR);
    for (int y = 0; y < 480; ++y) {
        const uint8_t want = y < 464 ? 3 : uint8_t((y % 15) + 1);
        for (int x = 0; x < 640; x += 71) ASSERT_EQ(byte_at(screen, x, y), want) << y;
        ASSERT_EQ(byte_at(screen, 639, y), want) << y;
    }
}

// Colour 16 exceeds the mode's mask of 15 and is refused with pixels and cursor untouched; 15 fits
// and fills.
TEST_F(Mode12Clear, ColourAboveTheMaskIsRefused) {
    const std::vector<uint8_t> before(screen->pixels, screen->pixels + storage_bytes(screen));
    put_cursor(screen, 9, 9);
    clear_screen(0, 16, COLOUR);
    EXPECT_EQ(pending_error.load(), ILLEGAL);
    EXPECT_EQ(std::memcmp(screen->pixels, before.data(), before.size()), 0);
    EXPECT_EQ(screen->cursor_row, 9);
    pending_error = 0;
    clear_screen(0, 15, COLOUR);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(byte_at(screen, 100, 100), 15);
}

// The view spans pixels 10-49 by 20-59, so only that square is zeroed, and the last point is its
// centre, 20 by 20 counted from the view's own corner.
TEST_F(Mode12Clear, SmallerViewIsClearedAloneAndCentredInViewCoordinates) {
    // No operation of this program makes such a view, but the fields allow it.
    use_view(screen, 10, 20, 49, 59, 10, 20);
    clear_screen(0, 0, 0);
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 60; ++x) {
            const bool inside = x >= 10 && x <= 49 && y >= 20 && y <= 59;
            ASSERT_EQ(byte_at(screen, x, y) == 0, inside) << x << "," << y;
        }
    }
    EXPECT_EQ(screen->last_x, 20.0f);
    EXPECT_EQ(screen->last_y, 20.0f);

    clear_screen(CLEAR_WHOLE_IMAGE, 0, METHOD);  // whatever the view
    EXPECT_EQ(nonzero_bytes(screen), 0u);
}

// A 32 by 48 true-colour image filled with opaque 0xFF102030; its 16-pixel font makes text range
// rows 1-2 cover pixel rows 0-31.
class TrueColourClear : public ::testing::Test {
protected:
    void SetUp() override {
        start_text_screen();
        image = use_image(create_image(32, 48, 32));  // font 16: 3 text rows, range 1-2
        pixels = reinterpret_cast<uint32_t*>(image->pixels);
        for (int i = 0; i < 32 * 48; ++i) pixels[i] = 0xFF102030u;
    }
    Image* image = nullptr;
    uint32_t* pixels = nullptr;
};

// The half-transparent 0x80FFFFFF is stored as given rather than blended over the old colour, in
// world coordinates too; method 2 reaches rows 0-31 only, and blend_off reads 0 afterwards.
TEST_F(TrueColourClear, AnyColourIsStoredUnblendedAndBlendingComesBack) {
    const struct {
        int32_t method;
        uint32_t presence;
        bool world;
        int first_row;
        int last_row;
    } cases[] = {
        {0, COLOUR, false, 0, 47},          {0, COLOUR | METHOD, false, 0, 47},
        {1, COLOUR | METHOD, false, 0, 47}, {2, COLOUR | METHOD, false, 0, 31},
        {0, COLOUR, true, 0, 47},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.method << "/" << c.presence << "/" << c.world);
        for (int i = 0; i < 32 * 48; ++i) pixels[i] = 0xFF102030u;
        set_world_window(-1, -1, 1, 1, c.world ? WORLD_WINDOW_GIVEN : 0);
        image->blend_off = 0;
        clear_screen(c.method, 0x80FFFFFFu, c.presence);
        ASSERT_EQ(pending_error.load(), 0);
        for (int y = 0; y < 48; ++y) {
            const bool cleared = y >= c.first_row && y <= c.last_row;
            for (int x = 0; x < 32; ++x) {
                ASSERT_EQ(colour_at(image, x, y), cleared ? 0x80FFFFFFu : 0xFF102030u)
                    << x << "," << y;
            }
        }
        EXPECT_EQ(image->blend_off, 0);
    }
}

// Corners are inclusive, so (2, 3) to (5, 4) covers 4 by 2 pixels, the 8 nonzero bytes counted.
TEST(FillRect, StoresOrBlendsByTheColourWriteRule) {
    start_text_screen();
    Image* screen = select_screen_mode(12);
    fill_rect(2, 3, 5, 4, 0x1F);  // palette: masked to 15
    EXPECT_EQ(byte_at(screen, 2, 3), 15);
    EXPECT_EQ(byte_at(screen, 5, 4), 15);
    EXPECT_EQ(byte_at(screen, 6, 4), 0);
    EXPECT_EQ(byte_at(screen, 2, 5), 0);
    EXPECT_EQ(nonzero_bytes(screen), 8u);

    Image* image = use_image(create_image(8, 8, 32));
    const struct {
        uint8_t blend_off;
        uint32_t colour;
        uint32_t result;
    } cases[] = {
        {0, 0x00FFFFFFu, 0xFF000000u},  // alpha 0: nothing
        {0, 0xFF123456u, 0xFF123456u},  // opaque: stored
        {0, 0x80FFFFFFu, 0xFF7F7F7Fu},  // half: mean of the channels
        {1, 0x00ABCDEFu, 0x00ABCDEFu},  // blending off: stored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        std::fill_n(reinterpret_cast<uint32_t*>(image->pixels), 64, 0xFF000000u);
        image->blend_off = c.blend_off;
        fill_rect(1, 1, 6, 6, c.colour);
        EXPECT_EQ(colour_at(image, 1, 1), c.result);
        EXPECT_EQ(colour_at(image, 6, 6), c.result);
        EXPECT_EQ(colour_at(image, 0, 0), 0xFF000000u);
        EXPECT_EQ(colour_at(image, 7, 7), 0xFF000000u);
    }
}

// Each fill is cut at the image edges in both palette and 32-bit images; read_pixel shows that the
// first fill reached pixel (0, 0) and the second reached the far corner (7, 5).
TEST(FillRect, RectangleReachingOutsideIsCutToTheImage) {
    start_text_screen();
    for (int mode : {12, 32}) {
        Image* image = use_image(create_image(8, 6, mode));
        image->blend_off = 1;
        fill_rect(-5, -5, 100, 100, 1);
        fill_rect(7, 5, 7000, 5000, 2);
        fill_rect(9, 0, 3, 2, 3);  // empty
        EXPECT_EQ(read_pixel(0, 0), 1u);
        EXPECT_EQ(read_pixel(7, 5), 2u);
        destroy_image(write_slot);
    }
}

}  // namespace
