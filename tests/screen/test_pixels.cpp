/*
 * Exercises the pixel layer. set_pixel turns float coordinates into one pixel, whether they are
 * plain, in a world window, in a view with an origin, or a step from the last point. The tests
 * also cover the raw put_pixel, put_pixel_clipped and read_pixel on the write and read images,
 * fill_box with its clipping, alpha blending on 32-bit images and the blend tables. Each fixture
 * calls start_image_test and makes a fresh screen, so no drawing state passes between tests: the
 * palette tests draw on the 640 by 480 mode-12 screen and the TrueColour tests on an 8 by 4 image
 * read back word by word.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "screen/blend_tables.h"
#include "screen/coordinates.h"
#include "screen/pixels.h"
#include "support/image_fixture.h"

namespace {

class Pixels : public ::testing::Test {
protected:
    void SetUp() override {
        start_image_test();
        screen = make_mode12_screen();
    }
    // pending_error is global, and a set error makes set_pixel draw nothing, so it is cleared
    // before the next test.
    void TearDown() override { pending_error = 0; }

    // Positions of the non-zero bytes of a palette image.
    static std::vector<std::pair<int, int>> set_pixels(const Image* image) {
        // Scans row by row, so expected lists are ordered by row and then column: {320, 240} comes
        // before {639, 479}.
        std::vector<std::pair<int, int>> found;
        for (int row = 0; row < image->height; ++row) {
            for (int column = 0; column < image->width; ++column) {
                if (byte_at(image, column, row) != 0) found.emplace_back(column, row);
            }
        }
        return found;
    }

    Image* screen = nullptr;
};

using Positions = std::vector<std::pair<int, int>>;

TEST_F(Pixels, SetPixelUnderTheFlybyWindow) {
    // The window spans 1260 by 900 world units with y growing upward, so (0, 0) maps to the centre
    // pixel (320, 240) and (630, -450), the bottom-right corner, maps to (639, 479).
    set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
    // With no flags the colour argument is ignored and the draw colour, 15 on a fresh screen, is
    // used.
    set_pixel(0, 0, 0, 0);
    EXPECT_EQ(set_pixels(screen), (Positions{{320, 240}}));
    EXPECT_EQ(byte_at(screen, 320, 240), 15);  // the foreground
    set_pixel(630, -450, 0, 0);
    EXPECT_EQ(set_pixels(screen), (Positions{{320, 240}, {639, 479}}));
    // The last point is kept in world units, not in pixels.
    EXPECT_EQ(screen->last_x, 630.0f);
    EXPECT_EQ(screen->last_y, -450.0f);
}

TEST_F(Pixels, PaletteImagesStoreOnlyTheMaskedColour) {
    // Colour 20 keeps only its low four bits in a palette byte (20 = 16 + 4 gives 4), while
    // draw_colour records the full 20; the 0xFF byte below likewise reads back as 15.
    set_pixel(5, 6, 20, PIXEL_COLOUR_GIVEN);
    EXPECT_EQ(byte_at(screen, 5, 6), 4);
    EXPECT_EQ(screen->draw_colour, 20u);
    EXPECT_EQ(read_pixel(5, 6), 4u);
    screen->pixels[7] = 0xFF;  // a stray high bit is not read back
    EXPECT_EQ(read_pixel(7, 0), 15u);
}

TEST_F(Pixels, StepMovesFromTheLastPoint) {
    screen->last_x = 10;
    screen->last_y = 10;
    // A step adds to the last point: (10, 10) + (1, 0) gives (11, 10), and the second call gives
    // (12, 10).
    set_pixel(1, 0, 2, GRAPHICS_STEP | PIXEL_COLOUR_GIVEN);
    EXPECT_EQ(set_pixels(screen), (Positions{{11, 10}}));
    set_pixel(1, 0, 2, GRAPHICS_STEP | PIXEL_COLOUR_GIVEN);
    EXPECT_EQ(set_pixels(screen), (Positions{{11, 10}, {12, 10}}));
    EXPECT_EQ(screen->last_x, 12.0f);
}

TEST_F(Pixels, PointOutsideTheImageOnlyMovesTheLastPoint) {
    // Column 640 is one past the last column, 639.
    set_pixel(640, 100, 0, 0);
    EXPECT_EQ(nonzero_bytes(screen), 0u);
    EXPECT_EQ(screen->last_x, 640.0f);
    EXPECT_EQ(screen->last_y, 100.0f);
    // No colour was given, so the draw colour stays 15.
    EXPECT_EQ(screen->draw_colour, 15u);
}

TEST_F(Pixels, SetPixelRefusesTextImagesAndWaitsForErrors) {
    // While an error is pending, set_pixel neither draws nor moves the last point, which stays at
    // the screen's centre (320, 240).
    pending_error = 53;
    set_pixel(3, 3, 0, 0);
    EXPECT_EQ(nonzero_bytes(screen), 0u);
    EXPECT_EQ(screen->last_x, 320.0f);
    pending_error = 0;
    // The 80 by 25 image made here is a text image; drawing on it raises 5 and leaves both its
    // cell byte 32 and its last point alone.
    int32_t text = create_image(80, 25, 0);
    set_write_slot(text);
    set_pixel(3, 3, 0, 0);
    EXPECT_EQ(pending_error.load(), 5);
    EXPECT_EQ(image_at(text)->last_x, 0.0f);
    EXPECT_EQ(image_at(text)->pixels[0], 32);
}

TEST_F(Pixels, ViewModeAddsTheOriginAndClipsToTheView) {
    // The view runs from (10, 10) to (19, 19) with origin (5, 5); set_pixel adds the origin, so
    // (6, 6) lands at (11, 11).
    use_view(screen, 10, 10, 19, 19, 5, 5);
    set_pixel(6, 6, 9, PIXEL_COLOUR_GIVEN);
    set_pixel(0, 0, 9, PIXEL_COLOUR_GIVEN);    // (5, 5): outside the view
    set_pixel(15, 14, 9, PIXEL_COLOUR_GIVEN);  // (20, 19): outside the view
    EXPECT_EQ(set_pixels(screen), (Positions{{11, 11}}));
    // put_pixel_clipped takes pixel positions without the origin but keeps to the view: column 9
    // is left of it, and (19, 19) is its inclusive corner.
    put_pixel_clipped(9, 12, 3);
    put_pixel_clipped(19, 19, 3);
    EXPECT_EQ(set_pixels(screen), (Positions{{11, 11}, {19, 19}}));
}

TEST_F(Pixels, RawWritersAndReaderStayInsideTheImage) {
    // Each position lies just off an edge or at an int32 extreme; nothing may be written, and
    // read_pixel must answer 0 for every one.
    const int32_t positions[][2] = {
        {-1, 0},        {640, 0},        {0, -1}, {0, 480}, {INT32_MIN, INT32_MIN},
        {INT32_MAX, 0}, {639, INT32_MAX}};
    for (const auto& p : positions) {
        put_pixel(p[0], p[1], 15);
        put_pixel_clipped(p[0], p[1], 15);
        EXPECT_EQ(read_pixel(p[0], p[1]), 0u);
    }
    EXPECT_EQ(nonzero_bytes(screen), 0u);
    put_pixel(639, 479, 7);
    EXPECT_EQ(read_pixel(639, 479), 7u);
}

TEST_F(Pixels, ReadPixelReadsTheReadImage) {
    // new_image returns a negative handle whose image sits in slot -other; set_read_image takes
    // the handle itself.
    int32_t other = new_image(640, 480, 12, true);
    image_at(-other)->pixels[3] = 6;
    set_read_image(other);
    EXPECT_EQ(read_pixel(3, 0), 6u);
    put_pixel(3, 0, 1);  // goes to the write image
    EXPECT_EQ(read_pixel(3, 0), 6u);
    // The write went to the screen, while the read image kept its 6.
    EXPECT_EQ(byte_at(screen, 3, 0), 1);
}

TEST_F(Pixels, HugeAndNaNCoordinatesDrawNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 4294967296 is 2^32 and would wrap to 0 in 32 bits; NaN and the infinities have no pixel at
    // all.
    const float values[] = {nan,     inf,      -inf,          3.0e38f,       -3.0e38f,
                            1.0e10f, -1.0e10f, 4294967296.0f, 4294967301.0f, 2147483648.0f};
    for (bool world : {false, true}) {
        // Each pass restarts, so the world pass begins with a clean screen in plain coordinates.
        start_image_test();
        screen = make_mode12_screen();
        if (world) set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
        for (float x : values) {
            set_pixel(x, 5, 15, PIXEL_COLOUR_GIVEN);
            set_pixel(5, x, 15, PIXEL_COLOUR_GIVEN);
            set_pixel(x, x, 15, PIXEL_COLOUR_GIVEN);
        }
        EXPECT_EQ(nonzero_bytes(screen), 0u) << "world " << world;
    }
}

class FillBox : public Pixels {};

TEST_F(FillBox, CornersInEitherOrderFillTheSameRectangle) {
    // Corners are inclusive: columns 3 to 12 and rows 2 to 7 make 10 × 6 = 60 pixels, whichever
    // corner is given first.
    fill_box(12, 7, 3, 2, 9);
    // The image header is copied after the first fill so the last point can be checked afterwards.
    const Image copy_first = *screen;
    std::vector<uint8_t> first(screen->pixels, screen->pixels + 640 * 480);
    std::memset(screen->pixels, 0, 640 * 480);
    fill_box(3, 2, 12, 7, 9);
    EXPECT_EQ(std::memcmp(first.data(), screen->pixels, 640 * 480), 0);
    EXPECT_EQ(nonzero_bytes(screen), 10u * 6u);
    EXPECT_EQ(byte_at(screen, 3, 2), 9);
    EXPECT_EQ(byte_at(screen, 12, 7), 9);
    EXPECT_EQ(byte_at(screen, 13, 7), 0);
    EXPECT_EQ(byte_at(screen, 12, 8), 0);
    EXPECT_EQ(copy_first.last_x, 320.0f);  // the last point is left alone
    // fill_box takes its colour as an argument and leaves draw_colour alone.
    EXPECT_EQ(screen->draw_colour, 15u);
}

TEST_F(FillBox, BoxesAreCutAtTheViewAndBoxesOutsideDrawNothing) {
    // The view runs from (100, 50) to (199, 149) and is set directly on the image.
    screen->view_x1 = 100;
    screen->view_y1 = 50;
    screen->view_x2 = 199;
    screen->view_y2 = 149;
    struct Case {
        float x1, y1, x2, y2;
        size_t filled;
    } cases[] = {
        {150, 100, 400, 400, 50u * 50u},  // cut right and below
        {-5, -5, 120, 60, 21u * 11u},     // cut left and above
        {0, 0, 99, 479, 0},               // entirely left
        {200, 0, 639, 479, 0},            // entirely right
        {100, 0, 199, 49, 0},             // entirely above
        {0, 0, 639, 479, 100u * 100u},    // covers the view
    };
    // Worked counts: (150, 100)-(400, 400) is cut to columns 150-199 and rows 100-149, giving 50 ×
    // 50; (-5, -5)-(120, 60) is cut to columns 100-120 and rows 50-60, giving 21 × 11.
    for (const Case& c : cases) {
        std::memset(screen->pixels, 0, 640 * 480);
        fill_box(c.x1, c.y1, c.x2, c.y2, 1);
        EXPECT_EQ(nonzero_bytes(screen), c.filled)
            << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        // Whatever the box, every pixel outside the view must stay zero.
        for (int row = 0; row < 480; ++row) {
            for (int column = 0; column < 640; ++column) {
                bool in_view = column >= 100 && column <= 199 && row >= 50 && row <= 149;
                if (!in_view) {
                    ASSERT_EQ(byte_at(screen, column, row), 0) << column << "," << row;
                }
            }
        }
    }
}

TEST_F(FillBox, FarOutCornersAreClippedNotWrapped) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x1, y1, x2, y2;
        size_t filled;
    } cases[] = {
        {-inf, -inf, inf, inf, 640u * 480u},
        {-3e38f, 0, 3e38f, 0, 640u},
        {4294967296.0f, 0, 4294967301.0f, 10, 0},  // would wrap to columns 0-5 in 32 bits
        {1e10f, 1e10f, 2e10f, 2e10f, 0},
        {nan, 0, 5, 0, 6},  // NaN counts as far left
        {nan, nan, nan, nan, 0},
    };
    // {-3e38, 0, 3e38, 0} is row 0 across all 640 columns, and NaN to 5 on row 0 gives columns 0
    // to 5, six pixels.
    for (const Case& c : cases) {
        std::memset(screen->pixels, 0, 640 * 480);
        fill_box(c.x1, c.y1, c.x2, c.y2, 1);
        EXPECT_EQ(nonzero_bytes(screen), c.filled)
            << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    }
}

TEST_F(FillBox, WorldCornersOfTheFlybyWindowCoverTheScreen) {
    // The world corners (-630, 450) and (630, -450) map to (0, 0) and (639, 479), so the whole
    // screen is filled; colour 31 is stored as its low four bits, 15.
    set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
    fill_box(-630, 450, 630, -450, 31);
    EXPECT_EQ(nonzero_bytes(screen), 640u * 480u);
    EXPECT_EQ(byte_at(screen, 0, 0), 15);
    EXPECT_EQ(byte_at(screen, 639, 479), 15);
}

class TrueColour : public ::testing::Test {
protected:
    void SetUp() override {
        start_image_test();
        // make_screen(32, 8, 4) gives an 8 by 4 image of 32-bit pixels, whose far corner (7, 3)
        // the tests below use.
        image = make_screen(32, 8, 4);
    }
    // Reaches one 32-bit word directly, bypassing the drawing code, so tests can plant and inspect
    // exact values.
    uint32_t* pixel(int column, int row) {
        return reinterpret_cast<uint32_t*>(image->pixels) + column + row * image->width;
    }
    Image* image = nullptr;
};

TEST_F(TrueColour, ColourWriteRuleByAlpha) {
    struct Case {
        uint32_t destination, colour, expected;
    } cases[] = {
        {0xFF000000, 0x00FFFFFF, 0xFF000000},  // alpha 0: nothing changes
        {0x12345678, 0xFFABCDEF, 0xFFABCDEF},  // alpha 255: stored exactly
        {0xFF000000, 0x80FFFFFF, 0xFF7F7F7F},  // half: (254 + 0) / 2, alpha_table[128][255]
        {0xFF000000, 0x7FFFFFFF, 0xFF7F7F7F},
        {0x00FFFFFF, 0x80000000, 0x807F7F7F},  // over a transparent pixel the alpha is 128
        {0xFF000000, 0x40FFFFFF, 0xFF404040},  // 64/255 of white over black is 64
        {0xFFFFFFFF, 0x40000000, 0xFFBFBFBF},  // and 191 of the white behind
        {0x00000000, 0x40FFFFFF, 0x40404040},  // alpha over a transparent pixel
    };
    // Each case rewrites the destination first, so no case builds on another. The top byte of the
    // colour is its alpha, and read_pixel must return the stored word unchanged.
    for (const Case& c : cases) {
        *pixel(1, 1) = c.destination;
        put_pixel(1, 1, c.colour);
        EXPECT_EQ(*pixel(1, 1), c.expected) << std::hex << c.destination << " " << c.colour;
        EXPECT_EQ(read_pixel(1, 1), c.expected);
    }
}

TEST_F(TrueColour, BlendOffStoresColoursUnchanged) {
    // With blend_off set, put_pixel and fill_box store the colour word as given, even alpha 0 over
    // white.
    image->blend_off = 1;
    *pixel(2, 0) = 0xFFFFFFFF;
    put_pixel(2, 0, 0x10203040);
    EXPECT_EQ(*pixel(2, 0), 0x10203040u);
    fill_box(0, 0, 7, 3, 0x00ABCDEF);
    EXPECT_EQ(*pixel(7, 3), 0x00ABCDEFu);
}

TEST_F(TrueColour, FillBoxOpaqueTransparentAndBlended) {
    // An opaque box is stored exactly with inclusive corners and touches nothing outside columns
    // 1-6 and rows 1-2; the alpha-0 box after it changes no pixel, not even the zero ones.
    fill_box(1, 1, 6, 2, 0xFF102030);
    EXPECT_EQ(*pixel(1, 1), 0xFF102030u);
    EXPECT_EQ(*pixel(6, 2), 0xFF102030u);
    EXPECT_EQ(*pixel(0, 1), 0u);
    EXPECT_EQ(*pixel(7, 2), 0u);
    EXPECT_EQ(*pixel(1, 3), 0u);
    fill_box(0, 0, 7, 3, 0x00FFFFFF);
    EXPECT_EQ(*pixel(1, 1), 0xFF102030u);
    EXPECT_EQ(*pixel(0, 0), 0u);
    fill_box(1, 1, 1, 1, 0x80FFFFFF);
    EXPECT_EQ(*pixel(1, 1), 0xFF878F97u);  // (0xFE + 0x10) / 2 = 0x87, ...
}

// blend_entry(alpha, source, destination) must give the destination at alpha 0 and the source at
// 255. The loops sample 0, 15, ..., 255 and 0, 17, ..., 255, and both reach 255 because 255 = 15 ×
// 17.
TEST(BlendTables, EntriesFollowTheRoundingRule) {
    build_blend_tables();
    ASSERT_NE(blend_table, nullptr);
    for (uint32_t s = 0; s < 256; s += 15) {
        for (uint32_t d = 0; d < 256; d += 17) {
            EXPECT_EQ(blend_entry(0, s, d), d);
            EXPECT_EQ(blend_entry(255, s, d), s);
        }
    }
    EXPECT_EQ(blend_entry(128, 200, 100), 150);  // 100.392 + 49.804 = 150.196
    EXPECT_EQ(blend_entry(51, 255, 0), 51);      // x = 0.2 exactly enough
    // alpha_entry combines two alphas: a with 0 gives a, anything with 255 gives 255, and swapping
    // the arguments changes nothing.
    for (uint32_t a = 0; a < 256; ++a) {
        EXPECT_EQ(alpha_entry(a, 0), a);
        EXPECT_EQ(alpha_entry(a, 255), 255);
        for (uint32_t b = 0; b < 256; b += 5) ASSERT_EQ(alpha_entry(a, b), alpha_entry(b, a));
    }
    // (1 - (127/255) * (127/255)) * 255 = 191.749...
    EXPECT_EQ(alpha_entry(128, 128), 192);
}

}  // namespace
