#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "graphics/circle.h"
#include "graphics/flood_fill.h"
#include "graphics/picture.h"
#include "screen/coordinates.h"
#include "screen/pixels.h"
#include "support/image_fixture.h"

namespace {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr uint32_t GIVEN = FILL_COLOUR_GIVEN | FILL_BORDER_GIVEN;

class FloodFill : public ::testing::Test {
protected:
    void SetUp() override {
        start_image_test();
        screen = make_mode12_screen();
    }
    void TearDown() override { pending_error = 0; }

    Image* screen = nullptr;
};

TEST_F(FloodFill, FlybyStar) {
    set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
    screen->foreground_colour = 14;
    draw_circle(0, 0, 4, 0, 0, 0, 0, 0);
    screen->last_x = 7;
    flood_fill(0, 0, 0, 0, 0, 0);
    // The nine inner pixels 319-321 x 239-241 join the twelve of the outline.
    EXPECT_EQ(
        picture_of(screen, 317, 237, 7, 7),
        (Picture{".......", "..EEE..", ".EEEEE.", ".EEEEE.", ".EEEEE.", "..EEE..", "......."}));
    EXPECT_EQ(painted_count(screen), 21u);
    EXPECT_EQ(screen->last_x, 0.0f);
    EXPECT_EQ(screen->last_y, 0.0f);
    EXPECT_EQ(screen->draw_colour, 14u);
    // Every later step fills the star again: it starts on its own colour and paints nothing.
    flood_fill(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(painted_count(screen), 21u);
}

// Regions drawn as pictures: the fill starts at the picture's centre.
TEST_F(FloodFill, RegionsFollowTheBorderColourOnly) {
    struct Case {
        const char* what;
        uint32_t fill, border, flags;
        Picture before, after;
    } cases[] = {
        {"border touching only at corners still holds",
         2,
         4,
         GIVEN,
         {"...4...", "..4.4..", ".4...4.", "4.....4", ".4...4.", "..4.4..", "...4..."},
         {"...4...", "..424..", ".42224.", "4222224", ".42224.", "..424..", "...4..."}},
        {"other colours and the fill colour itself are repainted",
         2,
         4,
         GIVEN,
         {"4444444", "4.7.2.4", "4.777.4", "4.2...4", "44444.4", "4.1...4", "4444444"},
         {"4444444", "4222224", "4222224", "4222224", "4444424", "4222224", "4444444"}},
        {"fill 18 paints index 2 and stops at index 2",
         18,
         0,
         FILL_COLOUR_GIVEN,
         {"2222222", "2...272", "2...2.2", "2.7.2.2", "2...2.2", "2...2.2", "2222222"},
         {"2222222", "2222272", "22222.2", "22222.2", "22222.2", "22222.2", "2222222"}},
        {"border given above the mask is masked too",
         3,
         0x15,  // index 5
         GIVEN,
         {"5555555", "5.....5", "5.....5", "5..1..5", "5.....5", "5.....5", "5555555"},
         {"5555555", "5333335", "5333335", "5333335", "5333335", "5333335", "5555555"}},
    };
    for (const Case& c : cases) {
        start_image_test();
        screen = make_mode12_screen();
        load_picture(screen, 100, 100, c.before);
        flood_fill(103, 103, c.fill, c.border, 0, c.flags);
        EXPECT_EQ(picture_of(screen, 100, 100, 7, 7), c.after) << c.what;
        EXPECT_EQ(painted_count(screen), painted_count_in(screen, 100, 100, 7, 7)) << c.what;
        EXPECT_EQ(screen->draw_colour, c.fill & 15) << c.what;
    }
}

TEST_F(FloodFill, StartOnTheBorderPaintsNothing) {
    load_picture(screen, 10, 10, {"...", ".4.", "..."});
    flood_fill(11, 11, 2, 4, 0, GIVEN);
    EXPECT_EQ(picture_of(screen, 10, 10, 3, 3), (Picture{"...", ".4.", "..."}));
    EXPECT_EQ(painted_count(screen), 1u);
    EXPECT_EQ(screen->last_x, 11.0f);  // moved all the same
    EXPECT_EQ(screen->draw_colour, 2u);
}

TEST_F(FloodFill, OpenRegionsStopAtTheView) {
    use_view(screen, 100, 50, 199, 149, 20, 10);
    flood_fill(130, 90, 3, 15, 0, GIVEN);  // pixel (150, 100)
    EXPECT_EQ(painted_count(screen), 100u * 100u);
    EXPECT_EQ(painted_count_in(screen, 100, 50, 100, 100), 100u * 100u);
    EXPECT_EQ(byte_at(screen, 100, 50), 3);
    EXPECT_EQ(byte_at(screen, 199, 149), 3);

    // The whole screen: every pixel once, up to all four edges.
    start_image_test();
    screen = make_mode12_screen();
    flood_fill(639, 479, 9, 15, 0, GIVEN);
    EXPECT_EQ(painted_count(screen), 640u * 480u);
    EXPECT_EQ(byte_at(screen, 0, 0), 9);
}

TEST_F(FloodFill, StartOutsideTheViewPaintsNothing) {
    use_view(screen, 100, 50, 199, 149, 0, 0);
    const float starts[][2] = {
        {99, 100},
        {200, 100},
        {150, 49},
        {150, 150},
        {-1, -1},
        {640, 480},
        {NOT_A_NUMBER, 0},
        {0, NOT_A_NUMBER},
        {INF, 100},
        {100, -INF},
        {1e30f, 1e30f},
        {-3e38f, 100},
        {2147483648.0f, 100},
    };
    for (const auto& s : starts) {
        flood_fill(s[0], s[1], 3, 15, 0, GIVEN);
        EXPECT_EQ(pending_error.load(), 0);
        EXPECT_EQ(painted_count(screen), 0u) << s[0] << "," << s[1];
        if (!std::isnan(s[0])) {
            EXPECT_EQ(screen->last_x, s[0]);
        }
    }
    EXPECT_EQ(screen->draw_colour, 3u);

    // The same bad starts under a world window: the conversion keeps them out of the view.
    use_view(screen, 0, 0, 639, 479, 0, 0);
    screen->coordinate_mode = COORDS_PLAIN;
    set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
    for (const auto& s : starts) {
        if (std::fabs(s[0]) < 1000 && std::fabs(s[1]) < 1000) continue;
        flood_fill(s[0], s[1], 3, 15, 0, GIVEN);
        EXPECT_EQ(painted_count(screen), 0u) << s[0] << "," << s[1];
    }
}

TEST_F(FloodFill, ErrorsChangeNothing) {
    screen->last_x = 5;
    flood_fill(10, 10, 2, 4, 0, GIVEN | FILL_EXTRA_GIVEN);
    EXPECT_EQ(pending_error.load(), 5);
    EXPECT_EQ(painted_count(screen), 0u);
    EXPECT_EQ(screen->last_x, 5.0f);
    EXPECT_EQ(screen->draw_colour, 15u);

    flood_fill(10, 10, 2, 4, 0, GIVEN);  // an error is pending: nothing happens
    EXPECT_EQ(painted_count(screen), 0u);
    EXPECT_EQ(screen->last_x, 5.0f);
    pending_error = 0;

    int32_t text = create_image(80, 25, 0);
    set_write_slot(text);
    flood_fill(3, 3, 2, 4, 0, GIVEN);
    EXPECT_EQ(pending_error.load(), 5);
    EXPECT_EQ(image_at(text)->last_x, 0.0f);
    EXPECT_EQ(image_at(text)->pixels[0], 32);
}

TEST_F(FloodFill, StepMovesFromTheLastPoint) {
    load_picture(screen, 0, 0, {"....4....", "....4....", "....4....", "444444444"});
    screen->last_x = 6;
    screen->last_y = 1;
    flood_fill(-4, 0, 7, 4, 0, GIVEN | GRAPHICS_STEP);  // (2, 1): the corner left of the wall
    EXPECT_EQ(picture_of(screen, 0, 0, 9, 4),
              (Picture{"77774....", "77774....", "77774....", "444444444"}));
    EXPECT_EQ(screen->last_x, 2.0f);
    EXPECT_EQ(screen->last_y, 1.0f);
}

TEST_F(FloodFill, EachFillStartsFromAClearMap) {
    // A second fill of the same region examines every pixel again.
    load_picture(screen, 0, 0, {"4444", "4..4", "4444"});
    flood_fill(1, 1, 2, 4, 0, GIVEN);
    flood_fill(2, 1, 6, 4, 0, GIVEN);
    EXPECT_EQ(picture_of(screen, 0, 0, 4, 3), (Picture{"4444", "4664", "4444"}));
}

TEST_F(FloodFill, ImagesLargerThanTheMap) {
    int32_t big = create_image(800, 500, 12);  // 400000 pixels
    set_write_slot(big);
    Image* image = image_at(big);
    flood_fill(400, 250, 5, 15, 0, GIVEN);
    EXPECT_EQ(painted_count(image), 800u * 500u);
    set_write_slot(pages[0]);  // the screen afterwards: the map was left clear
    flood_fill(0, 0, 5, 15, 0, GIVEN);
    EXPECT_EQ(painted_count(screen), 640u * 480u);
    set_write_slot(big);
    flood_fill(799, 499, 6, 15, 0, GIVEN);
    EXPECT_EQ(image->pixels[0], 6);
    EXPECT_EQ(image->pixels[800 * 500 - 1], 6);
}

// A wave that outgrows its frontier stops the fill where it got to, as a failed allocation
// would: error 7, the pixels painted so far stay, and the next fill starts from a clear map.
class TrueColourFill : public ::testing::Test {
protected:
    void SetUp() override {
        start_image_test();
        image = make_screen(TRUE_COLOUR_MODE, 6, 4);
        // A wall of 0xFF0000FF down column 3.
        for (int row = 0; row < 4; ++row) *pixel(3, row) = 0xFF0000FF;
        *pixel(1, 1) = 0xFF0000FE;  // one bit away from the wall colour: inside the region
    }
    void TearDown() override { pending_error = 0; }
    uint32_t* pixel(int column, int row) {
        return reinterpret_cast<uint32_t*>(image->pixels) + column + row * image->width;
    }
    Image* image = nullptr;
};

TEST_F(TrueColourFill, BlendOffStoresTheFill) {
    image->blend_off = 1;
    flood_fill(0, 0, 0x12345678, 0xFF0000FF, 0, GIVEN);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 6; ++column) {
            uint32_t expected = column < 3 ? 0x12345678u : column == 3 ? 0xFF0000FFu : 0u;
            EXPECT_EQ(*pixel(column, row), expected) << column << "," << row;
        }
    }
    EXPECT_EQ(image->draw_colour, 0x12345678u);  // not masked
}

TEST_F(TrueColourFill, BlendingPaintsThroughTheWriteRule) {
    *pixel(0, 0) = 0xFF000000;
    flood_fill(0, 0, 0x80FFFFFF, 0xFF0000FF, 0, GIVEN);
    EXPECT_EQ(*pixel(0, 0), 0xFF7F7F7Fu);  // half of white over opaque black
    EXPECT_EQ(*pixel(1, 1), 0xFF7F7FFEu);  // over 0xFF0000FE
    EXPECT_EQ(*pixel(2, 3), 0x807F7F7Fu);  // over transparent black
    EXPECT_EQ(*pixel(3, 2), 0xFF0000FFu);
    EXPECT_EQ(*pixel(4, 2), 0u);

    // A colour that blends to nothing still spreads over the whole region, once.
    flood_fill(5, 0, 0x00FFFFFF, 0xFF0000FF, 0, GIVEN);
    EXPECT_EQ(*pixel(5, 3), 0u);
    EXPECT_EQ(pending_error.load(), 0);
}

TEST_F(TrueColourFill, DefaultsUseTheForegroundUnmasked) {
    image->blend_off = 1;
    image->foreground_colour = 0xFF0000FF;  // the wall's colour: fill and border
    flood_fill(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(*pixel(0, 3), 0xFF0000FFu);
    EXPECT_EQ(*pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(*pixel(4, 0), 0u);
    EXPECT_EQ(image->draw_colour, 0xFF0000FFu);
}

// Blending fills spread as the breadth-first wave, whose frontiers grow with it; the plain
// fills paint runs and are covered with the span fill's own tests.
TEST_F(TrueColourFill, AFrontierThatCannotGrowRaisesOutOfMemory) {
    struct LimitGuard {
        ~LimitGuard() { fill_frontier_limit = FILL_FRONTIER_UNLIMITED; }
    } guard;
    constexpr int WIDTH = 320, HEIGHT = 240, START_X = 160, START_Y = 120;
    image = make_screen(TRUE_COLOUR_MODE, WIDTH, HEIGHT);
    constexpr uint32_t FILL = 0xFF102030, BORDER = 0xFF0000FF;
    fill_frontier_limit = 64;
    flood_fill(START_X, START_Y, FILL, BORDER, 0, GIVEN);
    fill_frontier_limit = FILL_FRONTIER_UNLIMITED;
    EXPECT_EQ(pending_error.load(), 7);

    // Breadth-first waves from the start: what was painted is every pixel up to some
    // distance, and nothing beyond it.
    int reached = 0;
    for (int row = 0; row < HEIGHT; ++row) {
        for (int column = 0; column < WIDTH; ++column) {
            if (*pixel(column, row) != 0)
                reached = std::max(reached, std::abs(column - START_X) + std::abs(row - START_Y));
        }
    }
    EXPECT_GT(reached, 0);
    EXPECT_LT(reached, 100);
    for (int row = 0; row < HEIGHT; ++row) {
        for (int column = 0; column < WIDTH; ++column) {
            const int distance = std::abs(column - START_X) + std::abs(row - START_Y);
            const uint32_t value = *pixel(column, row);
            if (distance < reached) {
                ASSERT_EQ(value, FILL) << column << "," << row;
            } else if (distance > reached) {
                ASSERT_EQ(value, 0u) << column << "," << row;
            }
        }
    }

    // The runtime goes on: the error is reported and the next fill covers the whole image,
    // the part examined by the stopped fill included, each pixel blended once.
    pending_error = 0;
    flood_fill(0, 0, 0x80FFFFFF, BORDER, 0, GIVEN);
    EXPECT_EQ(pending_error.load(), 0);
    for (int row = 0; row < HEIGHT; ++row) {
        for (int column = 0; column < WIDTH; ++column) {
            const int distance = std::abs(column - START_X) + std::abs(row - START_Y);
            if (distance == reached) continue;  // the edge of the stopped wave may go either way
            const uint32_t under = distance < reached ? FILL : 0u;
            ASSERT_EQ(*pixel(column, row), blend_colour(0x80FFFFFF, under))
                << column << "," << row;
        }
    }
}

}  // namespace
