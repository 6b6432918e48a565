/*
 * Tests of draw_circle on a 640 x 480 mode 12 palette screen. Each case clears or rebuilds the
 * screen, draws, then compares the result with pictures, painted counts or the bounding box of the
 * painted pixels. The tests also check the state the call leaves behind: the last point,
 * draw_colour and pending_error. TearDown clears pending_error because a pending error makes
 * draw_circle do nothing, so one failing test would otherwise silence every later one. Cases cover
 * aspect, arcs and radius lines, world windows, views with origins, step mode, and non-finite or
 * huge arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "graphics/circle.h"
#include "graphics/picture.h"
#include "screen/coordinates.h"
#include "support/image_fixture.h"

namespace {

constexpr double PI = CIRCLE_PI;
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// With both angle flags set, start and end are read as an arc, and a negative angle also adds a
// radius line, as the arc cases below show.
constexpr uint32_t ARC = CIRCLE_START_GIVEN | CIRCLE_END_GIVEN;

struct Box {
    int left, top, right, bottom;
};

// The smallest rectangle holding every painted pixel.
Box painted_box(const Image* image) {
    // The box starts inverted (left = width, right = -1), so the first painted pixel sets all four
    // sides. With nothing painted it stays inverted, which no expected box matches.
    Box box{image->width, image->height, -1, -1};
    for (int row = 0; row < image->height; ++row) {
        for (int column = 0; column < image->width; ++column) {
            if (byte_at(image, column, row) == 0) continue;
            box.left = std::min(box.left, column);
            box.right = std::max(box.right, column);
            box.top = std::min(box.top, row);
            box.bottom = std::max(box.bottom, row);
        }
    }
    return box;
}

class Circles : public ::testing::Test {
protected:
    void SetUp() override {
        start_image_test();
        screen = make_mode12_screen();
    }
    void TearDown() override { pending_error = 0; }

    // Palette pixels are one byte each, so width * height bytes clear the whole screen.
    void clear() { std::memset(screen->pixels, 0, size_t(screen->width) * screen->height); }
    // A 13 x 13 picture around (100, 100).
    Picture around_100() const { return picture_of(screen, 94, 94, 13, 13); }

    Image* screen = nullptr;
};

TEST_F(Circles, PlainCirclesMatchTheirPixelTables) {
    struct Case {
        double radius;
        Picture expected;
    } cases[] = {
        {0,
         {".............", ".............", ".............", ".............", ".............",
          ".............", "......F......", ".............", ".............", ".............",
          ".............", ".............", "............."}},
        {1,  // the centre stays untouched
         {".............", ".............", ".............", ".............", ".............",
          "......F......", ".....F.F.....", "......F......", ".............", ".............",
          ".............", ".............", "............."}},
        {5,
         {".............", "....FFFFF....", "...F.....F...", "..F.......F..", ".F.........F.",
          ".F.........F.", ".F.........F.", ".F.........F.", ".F.........F.", "..F.......F..",
          "...F.....F...", "....FFFFF....", "............."}},
    };
    for (const Case& c : cases) {
        clear();
        // The arguments after the radius are colour, start, end, aspect and flags. All zeros means
        // the default colour, the full circle and no aspect given, which is round in mode 12.
        draw_circle(100, 100, c.radius, 0, 0, 0, 0, 0);
        EXPECT_EQ(around_100(), c.expected) << "radius " << c.radius;
        // Equal counts show that nothing was painted outside the 13 x 13 window around the centre.
        EXPECT_EQ(painted_count(screen), painted_count_in(screen, 94, 94, 13, 13));
    }
    // These checks run after the loop, so they see the state left by the last case: the last point
    // is the centre and draw_colour is the default 15 seen in the pictures.
    EXPECT_EQ(screen->last_x, 100.0f);
    EXPECT_EQ(screen->last_y, 100.0f);
    EXPECT_EQ(screen->draw_colour, 15u);
}

TEST_F(Circles, AspectScalesOneRadius) {
    struct Case {
        double aspect;
        uint32_t flags;
        Box box;
    } cases[] = {
        {0.5, CIRCLE_ASPECT_GIVEN, {90, 95, 110, 105}},   // 21 x 11: rx 10, ry 5
        {2.0, CIRCLE_ASPECT_GIVEN, {95, 90, 105, 110}},   // 11 x 21: rx 5, ry 10
        {-0.5, CIRCLE_ASPECT_GIVEN, {90, 95, 110, 105}},  // (aspect + 1) x ry
        {-3.0, CIRCLE_ASPECT_GIVEN, {90, 90, 110, 110}},  // -1 and below: round
        {0.5, 0, {90, 90, 110, 110}},                     // not given: mode 12 draws round
    };
    for (const Case& c : cases) {
        clear();
        // Radius 10 is the larger semi-axis. An aspect below 1 shrinks ry (0.5 gives 5) and one
        // above 1 shrinks rx (2.0 gives 5), so the box is 21 x 11 or 11 x 21 pixels.
        draw_circle(100, 100, 10, 0, 0, 0, c.aspect, c.flags);
        Box box = painted_box(screen);
        EXPECT_EQ(box.left, c.box.left) << c.aspect;
        EXPECT_EQ(box.top, c.box.top) << c.aspect;
        EXPECT_EQ(box.right, c.box.right) << c.aspect;
        EXPECT_EQ(box.bottom, c.box.bottom) << c.aspect;
    }
}

TEST_F(Circles, DefaultAspectFollowsTheMode) {
    EXPECT_EQ(default_circle_aspect(1), 5.0 / 6.0);
    EXPECT_EQ(default_circle_aspect(7), 5.0 / 6.0);
    EXPECT_EQ(default_circle_aspect(13), 5.0 / 6.0);
    EXPECT_EQ(default_circle_aspect(2), 5.0 / 12.0);
    EXPECT_EQ(default_circle_aspect(8), 5.0 / 12.0);
    EXPECT_EQ(default_circle_aspect(9), 35.0 / 48.0);
    EXPECT_EQ(default_circle_aspect(10), 35.0 / 48.0);
    EXPECT_EQ(default_circle_aspect(11), 1.0);
    EXPECT_EQ(default_circle_aspect(12), 1.0);
    EXPECT_EQ(default_circle_aspect(TRUE_COLOUR_MODE), 1.0);
    EXPECT_EQ(default_circle_aspect(256), 1.0);

    // The draw goes to the new 320 x 200 mode 13 screen, so its default aspect of 5/6 applies: rx
    // 12 and ry 10 give columns 148 to 172 and rows 90 to 110.
    start_image_test();
    Image* mode13 = make_screen(13, 320, 200);
    draw_circle(160, 100, 12, 0, 0, 0, 0, 0);  // ry = 12 * 5/6 = 10
    Box box = painted_box(mode13);
    EXPECT_EQ(box.left, 148);
    EXPECT_EQ(box.right, 172);
    EXPECT_EQ(box.top, 90);
    EXPECT_EQ(box.bottom, 110);
}

TEST_F(Circles, FlybyStarAndBody) {
    // 1260 x 900 world units over 640 x 480 pixels gives about 0.508 pixels per unit across and
    // 0.533 down, with world (0, 0) at pixel (320, 240), the centre of the star picture.
    set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
    screen->foreground_colour = 14;
    draw_circle(0, 0, 4, 0, 0, 0, 0, 0);  // R = 2.03 pixels, n = 3: twelve pixels
    const Picture star = {".......", "..EEE..", ".E...E.", ".E...E.",
                          ".E...E.", "..EEE..", "......."};
    EXPECT_EQ(picture_of(screen, 317, 237, 7, 7), star);
    EXPECT_EQ(painted_count(screen), 12u);
    EXPECT_EQ(screen->last_x, 0.0f);
    EXPECT_EQ(screen->last_y, 0.0f);
    EXPECT_EQ(screen->draw_colour, 14u);

    // The body at world (100, 50) lands on pixel (370, 213): four pixels around it.
    screen->foreground_colour = 11;
    draw_circle(100, 50, 2, 0, 0, 0, 0, 0);
    EXPECT_EQ(picture_of(screen, 368, 211, 5, 5),
              (Picture{".....", "..B..", ".B.B.", "..B..", "....."}));
    EXPECT_EQ(painted_count(screen), 16u);
    // Colour 0 repaints only the body's four pixels, so the count drops from 16 back to 12 while
    // the star's twelve stay.
    screen->foreground_colour = 0;  // erasing leaves the star alone
    draw_circle(100, 50, 2, 0, 0, 0, 0, 0);
    EXPECT_EQ(painted_count(screen), 12u);
    EXPECT_EQ(picture_of(screen, 317, 237, 7, 7), star);
}

TEST_F(Circles, ColourGivenIsStoredAndMaskedOnlyInThePixels) {
    // Only the low four bits reach the palette pixel (31 & 15 = 15, 0x12345677 & 15 = 7), while
    // draw_colour keeps the full value given.
    draw_circle(100, 100, 1, 31, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    EXPECT_EQ(byte_at(screen, 101, 100), 15);
    EXPECT_EQ(screen->draw_colour, 31u);
    draw_circle(200, 100, 1, 0x12345677, 0, 0, 0, CIRCLE_COLOUR_GIVEN);
    EXPECT_EQ(byte_at(screen, 201, 100), 7);
}

TEST_F(Circles, ArcsFilterPointsByTheirQuadrantAngle) {
    struct Case {
        double start, end;
        uint32_t flags;
        Picture expected;
    } cases[] = {
        {0,
         PI / 2,
         ARC,  // roughly the upper-right quarter
         {".............", ".....FFFF....", ".........F...", "..........F..", "...........F.",
          "...........F.", "...........F.", ".............", ".............", ".............",
          ".............", ".............", "............."}},
        {PI / 2,
         0,
         ARC,  // wrapped: the other three quarters
         {".............", "....F.FF.....", "...F.........", "..F..........", ".F...........",
          ".F...........", ".F.........F.", ".F.........F.", ".F.........F.", "..F.......F..",
          "...F.....F...", "....FFFFF....", "............."}},
        {-PI / 2,
         0,
         CIRCLE_START_GIVEN,  // arc from pi/2 to 2 pi and a line straight up
         {".............", "....F.FF.....", "...F..F......", "..F...F......", ".F....F......",
          ".F....F......", ".F....F....F.", ".F.........F.", ".F.........F.", "..F.......F..",
          "...F.....F...", "....FFFFF....", "............."}},
        {-PI / 4,
         -PI,
         ARC,  // arc from pi/4 to pi with both radius lines
         {".............", "....FFFFF....", "...F.....FF..", "..F......FF..", ".F......F....",
          ".F.....F.....", ".FFFFFF......", ".............", ".............", ".............",
          ".............", ".............", "............."}},
        {-0.0,
         2 * PI,
         ARC,  // -0 is not negative and 2 pi is allowed: the full circle
         {".............", "....FFFFF....", "...F.....F...", "..F.......F..", ".F.........F.",
          ".F.........F.", ".F.........F.", ".F.........F.", ".F.........F.", "..F.......F..",
          "...F.....F...", "....FFFFF....", "............."}},
    };
    for (const Case& c : cases) {
        clear();
        // Each picture shows which outline points of the radius-5 circle pass the angle filter,
        // and where radius lines are added.
        draw_circle(100, 100, 5, 0, c.start, c.end, 0, c.flags);
        EXPECT_EQ(pending_error.load(), 0);
        EXPECT_EQ(around_100(), c.expected) << c.start << " " << c.end;
        EXPECT_EQ(painted_count(screen), painted_count_in(screen, 94, 94, 13, 13));
    }
}

TEST_F(Circles, AnglesBeyondTwoPiRaiseErrorFive) {
    struct Case {
        double start, end;
    } cases[] = {{7, 1},   {1, 7},    {-7, 1},  {0, -7},
                 {INF, 1}, {-INF, 1}, {1, INF}, {2 * PI + 1e-9, 0}};
    for (const Case& c : cases) {
        // A known last point that a failing call must leave unchanged.
        screen->last_x = 10;
        screen->last_y = 20;
        draw_circle(100, 100, 5, 0, c.start, c.end, 0, ARC);
        EXPECT_EQ(pending_error.load(), 5) << c.start << " " << c.end;
        // Reset so that each case must raise error 5 itself rather than find it still pending from
        // the case before.
        pending_error = 0;
        EXPECT_EQ(painted_count(screen), 0u);
        EXPECT_EQ(screen->last_x, 10.0f);  // nothing moved
        EXPECT_EQ(screen->last_y, 20.0f);
    }
    // Angles that are not numbers select no point of the outline.
    draw_circle(100, 100, 5, 0, NOT_A_NUMBER, 1, 0, ARC);
    draw_circle(100, 100, 5, 0, 1, NOT_A_NUMBER, 0, ARC);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(painted_count(screen), 0u);
}

TEST_F(Circles, TextImagesAndPendingErrors) {
    // With an error pending, the call paints nothing, the last point stays at its default of 320,
    // and the code stays 53 instead of being replaced.
    pending_error = 53;
    draw_circle(100, 100, 5, 0, 0, 0, 0, 0);
    EXPECT_EQ(painted_count(screen), 0u);
    EXPECT_EQ(screen->last_x, 320.0f);
    EXPECT_EQ(pending_error.load(), 53);
    pending_error = 0;

    // An 80 x 25 image created with mode 0 is a text image: the circle raises error 5, its first
    // cell keeps 32, and its last point does not move.
    int32_t text = create_image(80, 25, 0);
    set_write_slot(text);
    draw_circle(3, 3, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(pending_error.load(), 5);
    EXPECT_EQ(image_at(text)->last_x, 0.0f);
    EXPECT_EQ(image_at(text)->pixels[0], 32);
}

TEST_F(Circles, StepAddsTheLastPoint) {
    screen->last_x = 100;
    screen->last_y = 100;
    // GRAPHICS_STEP adds the last point (100, 100) to (5, -3), giving the centre (105, 97), which
    // also becomes the new last point.
    draw_circle(5, -3, 1, 0, 0, 0, 0, GRAPHICS_STEP);
    EXPECT_EQ(picture_of(screen, 104, 96, 3, 3), (Picture{".F.", "F.F", ".F."}));
    EXPECT_EQ(painted_count(screen), 4u);
    EXPECT_EQ(screen->last_x, 105.0f);
    EXPECT_EQ(screen->last_y, 97.0f);
}

TEST_F(Circles, TheViewClipsAndTheOriginMoves) {
    // Reference: the circle around (105, 97) on the whole screen.
    draw_circle(105, 97, 12, 0, 0, 0, 0, 0);
    // The reference pixels are copied before clear() wipes them.
    std::vector<uint8_t> whole(screen->pixels, screen->pixels + 640 * 480);
    ASSERT_GT(painted_count(screen), 0u);
    clear();

    // The same circle through a view origin, cut to a 21 x 21 view.
    use_view(screen, 95, 87, 115, 107, 5, -3);
    draw_circle(100, 100, 12, 0, 0, 0, 0, 0);
    size_t inside = 0;
    for (int row = 0; row < 480; ++row) {
        for (int column = 0; column < 640; ++column) {
            bool in_view = column >= 95 && column <= 115 && row >= 87 && row <= 107;
            uint8_t expected = in_view ? whole[column + row * 640] : 0;
            ASSERT_EQ(byte_at(screen, column, row), expected) << column << "," << row;
            inside += expected != 0;
        }
    }
    EXPECT_GT(inside, 0u);
    EXPECT_LT(inside, painted_count(screen) + 1);
}

TEST_F(Circles, FarCentres) {
    // Centre far left of the screen, outline crossing it: only the visible part is drawn.
    draw_circle(-1000, 240, 1100, 0, 0, 0, 0, 0);
    ASSERT_GT(painted_count(screen), 0u);
    for (int row = 0; row < 480; ++row) {
        for (int column = 0; column < 640; ++column) {
            if (byte_at(screen, column, row) == 0) continue;
            double distance = std::hypot(column + 1000.0, row - 240.0);
            // The 1.5 pixel tolerance allows for the outline being rounded to whole pixels.
            EXPECT_NEAR(distance, 1100.0, 1.5) << column << "," << row;
        }
    }
    // Wholly outside: nothing drawn, the last point moves, draw_colour stays.
    clear();
    screen->draw_colour = 3;
    // Radius 900 ends at x = -100, left of the screen, and the next centre (2000, 2000) lies far
    // beyond it. Only the last call's centre shows in last_x.
    draw_circle(-1000, 240, 900, 0, 0, 0, 0, 0);
    draw_circle(2000, 2000, 5, 0, 0, 0, 0, 0);
    EXPECT_EQ(painted_count(screen), 0u);
    EXPECT_EQ(screen->last_x, 2000.0f);
    EXPECT_EQ(screen->draw_colour, 3u);
}

// A radius too large to trace still gets its radius lines (negative angles), clipped to the
// view.
TEST_F(Circles, RadiusLinesOfACircleTooLargeToTrace) {
    // Colour 15 is given and both angles are negative, asking for radius lines at 1 and 2 radians.
    // The outline itself, 1.5e9 pixels out, lies wholly off screen.
    draw_circle(100, 100, 1.5e9, 15, -1, -2, 0, CIRCLE_COLOUR_GIVEN | ARC);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(screen->draw_colour, 15u);
    // Both lines start at the centre and leave the screen; each paints at least the pixels
    // between the centre and the nearest edge it crosses.
    EXPECT_EQ(byte_at(screen, 100, 100), 15);
    // 150 is a lower bound for both lines together, not an exact pixel count.
    EXPECT_GE(painted_count(screen), 150u);
}

// Not-a-number, infinite and huge values in every argument: nothing outside the view is
// written, nothing crashes, and (angles within 2 pi) no error is raised.
TEST_F(Circles, BadNumbersDrawOnlyInsideTheView) {
    struct Case {
        double x, y, r, start, end, aspect;
    } cases[] = {
        {NOT_A_NUMBER, 100, 5, 0, 2 * PI, 1},
        {100, NOT_A_NUMBER, 5, -1, -2, 1},
        {100, 100, NOT_A_NUMBER, -1, -2, 1},
        {INF, 100, 5, -1, -2, 1},
        {100, -INF, 5, -1, -2, 1},
        {100, 100, INF, -1, -2, 1},
        {100, 100, -INF, 0, 2 * PI, 1},
        {-INF, -INF, INF, -1, -2, 1},
        {1e300, 1e300, 1e300, -1, -2, 1},
        {100, 100, 1e30, -1, -2, 1},
        {100, 100, -1e30, 0, 2 * PI, 1},
        {3e9, 100, 3e9, -1, -2, 1},
        {-1e6 + 300, 200, 1e6, -1, -2, 1},  // a huge circle crossing the view
        {150, 150, 200, -1, -2, NOT_A_NUMBER},
        {150, 150, 200, -1, -2, INF},
        {150, 150, 200, -1, -2, -INF},
        {150, 150, 200, -1, -2, 1e-300},
        {150, 150, 200, -1, -2, 1e300},
        {150, 150, 1e6, -1, -6, 1e300},  // rx tiny, ry huge
    };
    // Each case runs once in view coordinates and once through a world window of 200 x 100 units
    // laid over the view's 200 x 100 pixels.
    for (uint8_t mode : {COORDS_VIEW, COORDS_WORLD}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << int(mode) << ": " << c.x << " " << c.y << " " << c.r << " " << c.start
                         << " " << c.end << " " << c.aspect);
            // A fresh screen for each case keeps one case's pixels and errors out of the next.
            start_image_test();
            screen = make_mode12_screen();
            use_view(screen, 100, 100, 299, 199, 0, 0);
            if (mode == COORDS_WORLD) set_world_window(-99, -49, 100, 50, WORLD_WINDOW_GIVEN);
            // ARC and CIRCLE_ASPECT_GIVEN make the angles and the aspect, the bad aspects
            // included, take effect in every case.
            draw_circle(c.x, c.y, c.r, 0, c.start, c.end, c.aspect, ARC | CIRCLE_ASPECT_GIVEN);
            EXPECT_EQ(pending_error.load(), 0);
            size_t inside = painted_count_in(screen, 100, 100, 200, 100);
            // Any pixel painted outside the view would make the whole-screen count exceed the
            // in-view count.
            EXPECT_EQ(painted_count(screen), inside);
        }
    }
}

}  // namespace
