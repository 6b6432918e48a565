/*
 * Checks how set_world_window builds the world-to-pixel mapping of a 640 by 480 mode 12 screen,
 * and how point_to_pixel and corner_to_pixel use it. A window sets a scale and an offset per axis,
 * the coordinate mode and the stored corners, and re-expresses the last point in the new units;
 * removing the window returns to plain or view mode. The conversions round with ties to even, add
 * the view origin outside plain mode and saturate, so NaN and far-out points land outside any
 * image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "screen/coordinates.h"
#include "support/image_fixture.h"

namespace {

// TearDown clears pending_error so that a refused call cannot make the next test's calls do
// nothing.
class Coordinates : public ::testing::Test {
protected:
    void SetUp() override {
        start_image_test();
        screen = make_mode12_screen();
    }
    void TearDown() override { pending_error = 0; }
    // 1260 by 900 world units centred on 0, spread over 640 by 480 pixels.
    void set_flyby_window() { set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN); }

    Image* screen = nullptr;
};

// Scale x is 639 / 1260 and scale y is -479 / 900, negative because world y grows upward; the
// offsets 319.5 and 239.5 are where world 0 lands. The last point (320, 240) becomes (320 - 319.5)
// / 0.50714 = 0.98592 and (240 - 239.5) / -0.53222 = -0.93946.
TEST_F(Coordinates, FlybyWindowWorkedValues) {
    set_flyby_window();
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(screen->coordinate_mode, COORDS_WORLD);
    EXPECT_EQ(double(screen->world_scale_x), 0.5071428418159485);
    EXPECT_EQ(double(screen->world_scale_y), -0.5322222113609314);
    EXPECT_EQ(screen->world_offset_x, 319.5f);
    EXPECT_EQ(screen->world_offset_y, 239.5f);
    EXPECT_EQ(screen->window_x1, -630.0f);
    EXPECT_EQ(screen->window_y1, 450.0f);
    EXPECT_EQ(screen->window_x2, 630.0f);
    EXPECT_EQ(screen->window_y2, -450.0f);
    // the last point (320, 240) of the fresh screen, re-expressed in world units
    EXPECT_EQ(double(screen->last_x), 0.9859155416488647);
    EXPECT_EQ(double(screen->last_y), -0.9394572377204895);
}

// For example, world y 400 gives 239.5 - 400 * 0.53222 = 26.61, which is row 27, and -400 gives
// 452.39, row 452; both rules agree on these points.
TEST_F(Coordinates, FlybyWindowMapsWorldPointsToPixels) {
    set_flyby_window();
    struct Case {
        float x, y;
        int32_t column, row;
    } cases[] = {
        {0, 0, 320, 240},  {-630, 450, 0, 0},   {630, -450, 639, 479},
        {0, 400, 320, 27}, {0, -400, 320, 452},
    };
    for (const Case& c : cases) {
        PixelPosition p = point_to_pixel(screen, c.x, c.y);
        EXPECT_EQ(p.column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(p.row, c.row) << c.x << "," << c.y;
        PixelPosition corner = corner_to_pixel(screen, c.x, c.y);
        EXPECT_EQ(corner.column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(corner.row, c.row) << c.x << "," << c.y;
    }
}

TEST_F(Coordinates, PointRuleKeepsExtendedPrecisionCornerRuleNarrows) {
    // scale 1, offset 0.01: 4194304.5 + 0.01 is above the tie in extended precision but
    // narrows to the tie 4194304.5 in single precision, which goes to the even neighbour.
    screen->coordinate_mode = COORDS_WORLD;
    screen->world_scale_x = 1.0f;
    screen->world_offset_x = 0.01f;
    screen->world_scale_y = 1.0f;
    screen->world_offset_y = 0.0f;
    EXPECT_EQ(point_to_pixel(screen, 4194304.5f, 0).column, 4194305);
    EXPECT_EQ(corner_to_pixel(screen, 4194304.5f, 0).column, 4194304);
}

// Corners are sorted, so each order yields the same scales and offsets, with window_y1 holding the
// larger y, 450.
TEST_F(Coordinates, CornersInAnyOrderGiveTheSameWindow) {
    const float orders[][4] = {{-630, -450, 630, 450},
                               {630, 450, -630, -450},
                               {-630, 450, 630, -450},
                               {630, -450, -630, 450}};
    for (const auto& o : orders) {
        start_image_test();
        screen = make_mode12_screen();
        set_world_window(o[0], o[1], o[2], o[3], WORLD_WINDOW_GIVEN);
        EXPECT_EQ(double(screen->world_scale_x), 0.5071428418159485) << o[0] << "," << o[1];
        EXPECT_EQ(double(screen->world_scale_y), -0.5322222113609314) << o[0] << "," << o[1];
        EXPECT_EQ(screen->world_offset_x, 319.5f);
        EXPECT_EQ(screen->world_offset_y, 239.5f);
        EXPECT_EQ(screen->window_y1, 450.0f);
    }
}

// With screen orientation, y is not flipped: 639 / 1278 and 479 / 958 both give 0.5, the offsets
// stay 0, the last point (320, 240) becomes (640, 480), and world (100, 200) maps to pixel (50,
// 100).
TEST_F(Coordinates, ScreenOrientationKeepsYDownward) {
    set_world_window(0, 0, 1278, 958, WORLD_WINDOW_GIVEN | WORLD_SCREEN_ORIENTATION);
    EXPECT_EQ(screen->coordinate_mode, COORDS_WORLD);
    EXPECT_EQ(screen->world_scale_x, 0.5f);
    EXPECT_EQ(screen->world_scale_y, 0.5f);
    EXPECT_EQ(screen->world_offset_y, 0.0f);
    EXPECT_EQ(screen->window_y1, 0.0f);
    EXPECT_EQ(screen->last_x, 640.0f);
    EXPECT_EQ(screen->last_y, 480.0f);
    PixelPosition p = point_to_pixel(screen, 100, 200);
    EXPECT_EQ(p.column, 50);
    EXPECT_EQ(p.row, 100);
}

// A window that matches the pixel grid gives scale 1 and offset 0, so the mode returns to plain
// and the last point keeps its value.
TEST_F(Coordinates, IdentityWindowReturnsToPlainPixels) {
    screen->last_x = 100.0f;
    screen->last_y = 50.0f;
    set_world_window(0, 0, 639, 479, WORLD_WINDOW_GIVEN | WORLD_SCREEN_ORIENTATION);
    EXPECT_EQ(screen->coordinate_mode, COORDS_PLAIN);
    EXPECT_EQ(screen->last_x, 100.0f);
    EXPECT_EQ(screen->last_y, 50.0f);
    EXPECT_EQ(screen->window_x2, 639.0f);
    EXPECT_EQ(screen->world_scale_y, 1.0f);
}

// With no flags the window is removed: world (0, 0) becomes pixel (319.5, 239.5), the flyby
// offsets, and the stored window becomes the whole image, 0-639 by 0-479.
TEST_F(Coordinates, RemovingTheWindowReExpressesTheLastPointInPixels) {
    set_flyby_window();
    screen->last_x = 0.0f;
    screen->last_y = 0.0f;
    set_world_window(0, 0, 0, 0, 0);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(screen->coordinate_mode, COORDS_PLAIN);
    EXPECT_EQ(screen->last_x, 319.5f);
    EXPECT_EQ(screen->last_y, 239.5f);
    EXPECT_EQ(screen->world_scale_x, 1.0f);
    EXPECT_EQ(screen->world_offset_y, 0.0f);
    EXPECT_EQ(screen->window_x1, 0.0f);
    EXPECT_EQ(screen->window_y2, 479.0f);
}

// A view that is not the whole image makes the result view mode instead of plain.
TEST_F(Coordinates, RemovingTheWindowOfASmallerViewGivesViewMode) {
    screen->view_x1 = 10;
    screen->view_origin_y = 3;
    set_world_window(0, 0, 0, 0, 0);
    EXPECT_EQ(screen->coordinate_mode, COORDS_VIEW);
}

// A zero-width window, a zero-height window, and the orientation flag without the window flag each
// raise error 5 and keep every field of the flyby window.
TEST_F(Coordinates, RefusedCallsLeaveTheWindowInForce) {
    set_flyby_window();
    const Image before = *screen;
    struct Case {
        float x1, y1, x2, y2;
        uint32_t flags;
    } cases[] = {
        {5, -450, 5, 450, WORLD_WINDOW_GIVEN},
        {-630, 7, 630, 7, WORLD_WINDOW_GIVEN},
        {0, 0, 0, 0, WORLD_SCREEN_ORIENTATION},
    };
    for (const Case& c : cases) {
        pending_error = 0;
        set_world_window(c.x1, c.y1, c.x2, c.y2, c.flags);
        EXPECT_EQ(pending_error.load(), 5);
        EXPECT_EQ(screen->world_scale_x, before.world_scale_x);
        EXPECT_EQ(screen->world_offset_y, before.world_offset_y);
        EXPECT_EQ(screen->last_x, before.last_x);
        EXPECT_EQ(screen->coordinate_mode, COORDS_WORLD);
    }
    // nothing happens while an error is pending
    pending_error = 53;
    set_world_window(0, 0, 0, 0, 0);
    EXPECT_EQ(screen->coordinate_mode, COORDS_WORLD);
    EXPECT_EQ(pending_error.load(), 53);
}

// An image made with mode 0, a text image, refuses a world window and stays plain.
TEST_F(Coordinates, TextImageIsRefused) {
    int32_t slot = create_image(80, 25, 0);
    set_write_slot(slot);
    set_world_window(-1, -1, 1, 1, WORLD_WINDOW_GIVEN);
    EXPECT_EQ(pending_error.load(), 5);
    EXPECT_EQ(image_at(slot)->coordinate_mode, COORDS_PLAIN);
}

// Rounding comes before the origin: 10.5 rounds to 10 and adds 7 for column 17, and 2.5 rounds to
// 2 and adds -3 for row -1.
TEST_F(Coordinates, ViewOriginIsAddedExceptInPlainMode) {
    screen->view_origin_x = 7;
    screen->view_origin_y = -3;
    EXPECT_EQ(point_to_pixel(screen, 10.5f, 2.5f).column, 10);  // plain: origin ignored
    screen->coordinate_mode = COORDS_VIEW;
    PixelPosition p = point_to_pixel(screen, 10.5f, 2.5f);
    EXPECT_EQ(p.column, 17);
    EXPECT_EQ(p.row, -1);
    screen->view_origin_x = INT32_MAX;
    EXPECT_EQ(point_to_pixel(screen, 10.0f, 0).column, INT32_MAX);  // saturates, no overflow
}

// In each mode, including view mode with an origin of -100000, NaN, infinite and huge coordinates
// must land below 0 or above 65535, so no image can contain them.
TEST_F(Coordinates, FarOutAndNaNCoordinatesLandOutsideEveryImage) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {nan, inf, -inf, 3.0e38f, -3.0e38f, 1.0e10f, -1.0e10f, 4294967296.0f};
    for (uint8_t mode : {COORDS_PLAIN, COORDS_VIEW, COORDS_WORLD}) {
        start_image_test();
        screen = make_mode12_screen();
        if (mode == COORDS_WORLD) set_flyby_window();
        screen->coordinate_mode = mode;
        if (mode == COORDS_VIEW) screen->view_origin_x = -100000;
        for (float v : values) {
            for (PixelPosition p : {point_to_pixel(screen, v, v), corner_to_pixel(screen, v, v)}) {
                EXPECT_TRUE(p.column < 0 || p.column > 65535) << v << " mode " << int(mode);
                EXPECT_TRUE(p.row < 0 || p.row > 65535) << v << " mode " << int(mode);
            }
        }
    }
}

TEST_F(Coordinates, DegenerateWindowsStayDefined) {
    // Infinite or NaN corners and scales that overflow single precision give NaN offsets or
    // infinite scales; the conversions still have a defined result (INT32_MIN for NaN).
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x1, y1, x2, y2;
        int32_t column, row;
    } cases[] = {
        {-inf, -inf, inf, inf, INT32_MIN, INT32_MIN},  // scale 0, offset -inf * 0
        {nan, 0, 1, 1, INT32_MIN, 240},                // only y is usable
        {0, 0, 3.0e38f, 1e-38f, 0, INT32_MIN},         // y scale overflows to -inf
    };
    for (const Case& c : cases) {
        start_image_test();
        screen = make_mode12_screen();
        set_world_window(c.x1, c.y1, c.x2, c.y2, WORLD_WINDOW_GIVEN);
        EXPECT_EQ(pending_error.load(), 0);
        PixelPosition p = point_to_pixel(screen, 1.0f, 0.5f);
        EXPECT_EQ(p.column, c.column) << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2;
        EXPECT_EQ(p.row, c.row) << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2;
    }
    // The largest finite corners still put world 0 in the middle.
    set_world_window(-3.0e38f, -3.0e38f, 3.0e38f, 3.0e38f, WORLD_WINDOW_GIVEN);
    EXPECT_EQ(point_to_pixel(screen, 0.0f, 0.0f).column, 320);
}

}  // namespace
