// The point rule and set_pixel against their one-point-at-a-time extended-precision
// reference: crafted ties, seeded random windows, views and origins, and random sequences of
// set_pixel calls with every flag.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "screen/coordinates.h"
#include "screen/pixels.h"
#include "screen/reference_point.h"
#include "support/image_fixture.h"

namespace {

// Compares point_to_pixel with reference_point_to_pixel, each test starting from a fresh mode-12
// screen.
class PointRule : public ::testing::Test {
protected:
    void SetUp() override {
        start_image_test();
        screen = make_mode12_screen();
    }
    // Clears pending_error so that an error from one test cannot block the next.
    void TearDown() override { pending_error = 0; }

    void expect_reference(float x, float y, const char* what) {
        const PixelPosition got = point_to_pixel(screen, x, y);
        const PixelPosition want = reference_point_to_pixel(screen, x, y);
        // std::hexfloat prints the exact bits of a failing coordinate so the case can be repeated.
        EXPECT_EQ(got.column, want.column) << what << " x " << std::hexfloat << x;
        EXPECT_EQ(got.row, want.row) << what << " y " << std::hexfloat << y;
    }

    Image* screen = nullptr;
};

// Compares bit patterns rather than values: -0.0 and 0.0 differ, and a NaN equals a NaN with the
// same bits, the opposite of what == does.
bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Points whose pixel value lies at, or a few single-precision steps from, a half-integer:
// where a careless rounding goes the wrong way.
std::vector<float> points_near_ties(float scale, float offset, int32_t first, int32_t last) {
    std::vector<float> points;
    for (int32_t pixel = first; pixel <= last; ++pixel) {
        // For each pixel, the coordinate mapping onto pixel + 0.5 is found in long double, rounded
        // to float and stepped three floats down. The next loop then pushes seven consecutive
        // floats: three below the tie, the tie and three above. With scale 1 and offset 0, pixel
        // 10 yields 10.5 and three neighbours on each side.
        float x = float((long double)(pixel + 0.5L - offset) / scale);
        for (int step = 0; step < 3; ++step) x = std::nextafter(x, -INFINITY);
        for (int step = 0; step < 7; ++step, x = std::nextafter(x, INFINITY)) points.push_back(x);
    }
    return points;
}

TEST_F(PointRule, TiesAndNearTiesRoundAsInExtendedPrecision) {
    set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
    // -1e-15 * 0.507... + 319.5 lies just below the tie: extended precision keeps the
    // difference and rounds to 319, a sum in double precision loses it and rounds to 320.
    const float tiny = -1e-15f;
    // Guards the test itself: here the double-precision sum really does round to 320, so the
    // expected 319 tells the two ways apart.
    ASSERT_EQ(std::nearbyint(double(tiny) * double(screen->world_scale_x) +
                             double(screen->world_offset_x)),
              320.0);
    EXPECT_EQ(point_to_pixel(screen, tiny, 0).column, 319);
    expect_reference(tiny, -tiny, "tiny");
    // Pixels -5 to 645 cover every column plus five on each side, and rows use -5 to 485.
    for (float x : points_near_ties(screen->world_scale_x, screen->world_offset_x, -5, 645)) {
        expect_reference(x, 0, "column tie");
    }
    for (float y : points_near_ties(screen->world_scale_y, screen->world_offset_y, -5, 485)) {
        expect_reference(0, y, "row tie");
    }

    // Far from the screen the sum in double precision loses more: 2^30 * (1 + 2^-23) +
    // (0.5 + 2^-24) is 2^30 + 128.5 + 2^-24, just above a tie, but in double precision it is the
    // tie itself, which goes to the even 2^30 + 128.
    screen->world_scale_x = 1.0f + 0x1p-23f;
    screen->world_offset_x = 0.5f + 0x1p-24f;
    ASSERT_EQ(std::nearbyint(double(0x1p30f) * double(screen->world_scale_x) +
                             double(screen->world_offset_x)),
              0x1p30 + 128);
    // (y = 1 keeps the row away from a tie: only the column decides.)
    EXPECT_EQ(point_to_pixel(screen, 0x1p30f, 1).column, (1 << 30) + 129);
    expect_reference(0x1p30f, 1, "far tie");

    // Without a window the coordinate itself is rounded: exact halves go to the even side.
    start_image_test();
    screen = make_mode12_screen();
    const float halves[][3] = {{10.5f, 10, 2.5f}, {11.5f, 12, -0.5f}, {-1.5f, -2, 4194304.5f}};
    for (const auto& h : halves) {
        EXPECT_EQ(point_to_pixel(screen, h[0], 0).column, int32_t(h[1])) << h[0];
        expect_reference(h[0], h[2], "plain half");
    }
}

TEST_F(PointRule, MatchesTheReferenceOnRandomWindowsViewsAndOrigins) {
    // The seed is fixed, so a failure reported by window number can be repeated.
    std::mt19937 random(20261215);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    auto chance = [&](double p) { return uniform(0, 1) < p; };
    const float specials[] = {0.0f,  -0.0f, 1e-30f, -1e-30f, 1e-45f, 3.0e38f, -3.0e38f,
                              1e10f, -1e10f, 2147483648.0f, -2147483904.0f,
                              std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    // window % 3 picks plain coordinates for 0 and a random world window for 1 and 2.
    for (int window = 0; window < 300; ++window) {
        start_image_test();
        screen = make_mode12_screen();
        if (chance(0.5)) {  // a smaller view, set before the window as a program would
            int x1 = int(uniform(0, 300)), y1 = int(uniform(0, 200));
            use_view(screen, x1, y1, x1 + int(uniform(1, 339)), y1 + int(uniform(1, 279)), 0, 0);
        }
        const int kind = window % 3;
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (kind != 0) {
            // The window size spreads over nine orders of magnitude, from 0.001 to 10^6.
            const double size = std::pow(10.0, uniform(-3, 6));
            x1 = float(uniform(-size, size));
            y1 = float(uniform(-size, size));
            x2 = x1 + float(size * uniform(0.01, 2));
            y2 = y1 + float(size * uniform(0.01, 2));
            set_world_window(x1, y1, x2, y2,
                             WORLD_WINDOW_GIVEN | (chance(0.5) ? WORLD_SCREEN_ORIENTATION : 0));
            // Each window is at least 1% of size wide and high, and set_world_window must accept
            // it.
            ASSERT_EQ(pending_error.load(), 0);
        }
        // Origins, including both int32 extremes and a value just above the minimum, are set only
        // when the screen is not in plain mode.
        if (chance(0.5) && screen->coordinate_mode != COORDS_PLAIN) {
            const int32_t origins[] = {int32_t(uniform(-50, 50)), int32_t(uniform(-1e5, 1e5)),
                                       INT32_MAX, INT32_MIN, INT32_MIN + 7};
            screen->view_origin_x = origins[int(uniform(0, 5))];
            screen->view_origin_y = origins[int(uniform(0, 5))];
        }
        if (kind == 0) {
            // Plain runs sample across the image itself, from 0 to its width and height.
            x2 = screen->width;
            y2 = screen->height;
        }
        std::vector<float> xs, ys;
        for (int i = 0; i < 300; ++i) {
            // Points spread a quarter of the span past each side, so some fall off the image.
            xs.push_back(float(uniform(std::min(x1, x2) - 0.25 * (x2 - x1), std::max(x1, x2) + 0.25 * (x2 - x1))));
            ys.push_back(float(uniform(std::min(y1, y2) - 0.25 * (y2 - y1), std::max(y1, y2) + 0.25 * (y2 - y1))));
        }
        const bool world = screen->coordinate_mode == COORDS_WORLD;
        // Tie points cover columns -2 to 2 and rows 237 to 241, in world units when a window is
        // set and in pixels otherwise.
        for (float x : points_near_ties(world ? screen->world_scale_x : 1.0f,
                                        world ? screen->world_offset_x : 0.0f, -2, 2)) {
            xs.push_back(x);
        }
        for (float y : points_near_ties(world ? screen->world_scale_y : 1.0f,
                                        world ? screen->world_offset_y : 0.0f, 237, 241)) {
            ys.push_back(y);
        }
        // The special values pair x with -x: signed zeros, tiny and subnormal values, huge values,
        // infinity and NaN.
        for (float special : specials) {
            xs.push_back(special);
            ys.push_back(-special);
        }
        for (size_t i = 0; i < xs.size(); ++i) {
            const float y = ys[i % ys.size()];
            // ASSERT stops at the first mismatch, so a failure names one window and one point.
            const PixelPosition got = point_to_pixel(screen, xs[i], y);
            const PixelPosition want = reference_point_to_pixel(screen, xs[i], y);
            ASSERT_EQ(got.column, want.column)
                << "window " << window << " x " << std::hexfloat << xs[i];
            ASSERT_EQ(got.row, want.row) << "window " << window << " y " << std::hexfloat << y;
        }
    }
}

TEST_F(PointRule, SetPixelMatchesTheReferenceOnRandomSequences) {
    std::mt19937 random(4242);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    // Four screen kinds of different sizes, taken in turn by run % 4.
    struct Screen {
        int32_t mode, width, height;
    } screens[] = {{12, 640, 480}, {13, 320, 200}, {7, 320, 200}, {2, 640, 200}};
    for (int run = 0; run < 40; ++run) {
        const Screen& kind = screens[run % 4];
        start_image_test();
        screen = make_screen(kind.mode, kind.width, kind.height);
        // Runs with run % 5 == 1 get a view and later a random origin; two runs in three get a
        // world window, and odd runs also use screen orientation.
        if (run % 5 == 1) use_view(screen, 10, 20, kind.width - 30, kind.height - 7, 0, 0);
        if (run % 3 != 0) {
            set_world_window(float(uniform(-1000, 0)), float(uniform(-1000, 0)),
                             float(uniform(1, 1000)), float(uniform(1, 1000)),
                             WORLD_WINDOW_GIVEN | (run % 2 ? WORLD_SCREEN_ORIENTATION : 0));
        }
        if (run % 5 == 1) {
            screen->view_origin_x = int32_t(uniform(-40, 40));
            screen->view_origin_y = int32_t(uniform(-40, 40));
        }
        const bool world = screen->coordinate_mode == COORDS_WORLD;
        const float span_x = world ? screen->window_x2 - screen->window_x1 : float(kind.width);
        const float span_y = world ? screen->window_y2 - screen->window_y1 : float(kind.height);
        // expected holds the reference's copy of the image header and pixels holds its bytes; both
        // sides then receive the same calls.
        Image expected = *screen;
        std::vector<uint8_t> pixels(screen->pixels,
                                    screen->pixels + size_t(kind.width) * kind.height);
        for (int call = 0; call < 3000; ++call) {
            // Flags take every value from 0 to 3; GRAPHICS_STEP among them decides whether x and y
            // are a step or a point.
            const uint32_t flags = uint32_t(random() % 4);
            float x, y;
            if (flags & GRAPHICS_STEP) {
                // Steps of up to 5% of the span keep the last point wandering near the window.
                x = float(uniform(-0.05, 0.05) * span_x);
                y = float(uniform(-0.05, 0.05) * span_y);
            } else {
                const float from_x = world ? screen->window_x1 : 0.0f;
                const float from_y = world ? screen->window_y1 : 0.0f;
                // Absolute points range from 10% before the window to 10% past it.
                x = from_x + float(uniform(-0.1, 1.1)) * span_x;
                y = from_y + float(uniform(-0.1, 1.1)) * span_y;
                if (call % 50 == 0) x = std::nearbyint(x) + 0.5f;  // an exact tie
            }
            // Colours reach 299, beyond what one byte holds, so both sides must reduce the stored
            // value in the same way.
            const uint32_t colour = uint32_t(random() % 300);
            set_pixel(x, y, colour, flags);
            reference_set_pixel(expected, pixels, x, y, colour, flags);
            // Because bits are compared, a last point of -0.0 against 0.0, or two different NaNs,
            // counts as a mismatch.
            ASSERT_TRUE(same_bits(screen->last_x, expected.last_x)) << "run " << run << " call " << call;
            ASSERT_TRUE(same_bits(screen->last_y, expected.last_y)) << "run " << run << " call " << call;
            ASSERT_EQ(screen->draw_colour, expected.draw_colour);
        }
        // Pixels are compared once per run, after all 3000 calls.
        ASSERT_EQ(std::memcmp(screen->pixels, pixels.data(), pixels.size()), 0) << "run " << run;
        // Without this check, a run in which neither side drew anything would still pass.
        EXPECT_GT(nonzero_bytes(screen), 100u) << "run " << run;  // the points were drawn
    }
}

}  // namespace
