/*
 * Checks the pure geometry used to present a frame. It covers where compute_destination places and
 * scales the frame for a mode and stretch flag, and which letterbox bands fill the rest. It also
 * covers how map_frame_rect turns frame coordinates into window pixels and when a window must be
 * reshaped. The last tests cover full-screen planning, texture coordinates and power-of-two
 * padding. No state is shared; each test feeds numbers in and checks the results.
 */
#include <gtest/gtest.h>

#include <vector>

#include "present/render_geometry.h"

namespace {

TEST(Destination, AspectKeptOnA1920By1080Screen) {
    // Keeping the aspect, the scale is 1080/480 = 2.25, so the frame is 1440 wide and centred,
    // with (1920-1440)/2 = 240 pixels on each side.
    Destination d = compute_destination(640, 480, 1920, 1080, 2, 0, false);
    EXPECT_EQ(d.x1, 240);
    EXPECT_EQ(d.y1, 0);
    EXPECT_EQ(d.x2, 1679);
    EXPECT_EQ(d.y2, 1079);
    EXPECT_FLOAT_EQ(d.scale_x, 2.25f);
    EXPECT_FLOAT_EQ(d.scale_y, 2.25f);
    EXPECT_EQ(d.letterbox, LETTERBOX_SIDES);

    // The frame fills exactly its rectangle; the bands cover the rest of the screen.
    PixelRect frame = map_frame_rect(d, 0, 0, 639, 479);
    EXPECT_EQ(frame.x1, 240);
    EXPECT_EQ(frame.x2, 1679);
    EXPECT_EQ(frame.y2, 1079);
    PixelRect bands[2];
    // Bands come back in frame coordinates and are mapped like the frame: the left band must end
    // at 239 and the right one start at 1680.
    ASSERT_EQ(letterbox_bands(d, 640, 480, 1920, 1080, bands), 2);
    PixelRect left = map_frame_rect(d, bands[0].x1, bands[0].y1, bands[0].x2, bands[0].y2);
    PixelRect right = map_frame_rect(d, bands[1].x1, bands[1].y1, bands[1].x2, bands[1].y2);
    EXPECT_LE(left.x1, 0);
    EXPECT_EQ(left.x2, 239);
    EXPECT_EQ(right.x1, 1680);
    EXPECT_GE(right.x2, 1919);
    EXPECT_EQ(left.y1, 0);
    EXPECT_EQ(left.y2, 1079);
}

TEST(Destination, StretchedOnA1920By1080Screen) {
    // Stretched, each axis scales on its own, 1920/640 = 3 and 1080/480 = 2.25, so there are no
    // bands and smoothing is on.
    Destination d = compute_destination(640, 480, 1920, 1080, 1, 0, true);
    EXPECT_EQ(d.x1, 0);
    EXPECT_EQ(d.y1, 0);
    EXPECT_EQ(d.x2, 1919);
    EXPECT_EQ(d.y2, 1079);
    EXPECT_FLOAT_EQ(d.scale_x, 3.0f);
    EXPECT_FLOAT_EQ(d.scale_y, 2.25f);
    EXPECT_EQ(d.letterbox, LETTERBOX_NONE);
    EXPECT_TRUE(d.smooth);
    PixelRect bands[2];
    EXPECT_EQ(letterbox_bands(d, 640, 480, 1920, 1080, bands), 0);
}

TEST(Destination, TallScreenGetsBandsAboveAndBelow) {
    // A frame with aspect 1.6 on a 4:3 screen is limited by width: 1024 wide and 640 high,
    // starting at 384 - 320 = 64.
    Destination d = compute_destination(640, 400, 1024, 768, 2, 0, false);
    EXPECT_EQ(d.letterbox, LETTERBOX_TOP_BOTTOM);
    EXPECT_EQ(d.height, 640);  // 1024 / 1.6
    EXPECT_EQ(d.y1, 384 - 320);
    PixelRect bands[2];
    ASSERT_EQ(letterbox_bands(d, 640, 400, 1024, 768, bands), 2);
    PixelRect top = map_frame_rect(d, bands[0].x1, bands[0].y1, bands[0].x2, bands[0].y2);
    PixelRect bottom = map_frame_rect(d, bands[1].x1, bands[1].y1, bands[1].x2, bands[1].y2);
    EXPECT_LE(top.y1, 0);
    EXPECT_EQ(top.y2, d.y1 - 1);
    EXPECT_EQ(bottom.y1, d.y2 + 1);
    EXPECT_GE(bottom.y2, 767);
}

TEST(Destination, WindowOfTheFrameSizeIsOneToOne) {
    Destination d = compute_destination(640, 480, 640, 480, 2, 0, true);
    EXPECT_EQ(d.x2, 639);
    EXPECT_EQ(d.y2, 479);
    EXPECT_FLOAT_EQ(d.scale_x, 1.0f);
    // At scale 1, smoothing stays off even when stretch is asked for.
    EXPECT_FALSE(d.smooth);
}

TEST(Destination, WindowedFrameSitsUnscaledAtTheTopLeft) {
    // Mode 0 keeps scale 1 at the origin, whatever the window size.
    Destination d = compute_destination(640, 400, 800, 600, 0, 0, false);
    EXPECT_EQ(d.x1, 0);
    EXPECT_EQ(d.x2, 639);
    EXPECT_EQ(d.y2, 399);
    EXPECT_FLOAT_EQ(d.scale_x, 1.0f);
    EXPECT_EQ(d.letterbox, LETTERBOX_NONE);
}

// Windows of one pixel and of 8000 x 8000 pixels, in every mode: the rectangle stays inside
// the window with at least one pixel, the scales stay finite and positive, and the bands map
// to sane rectangles.
TEST(Destination, ExtremeWindowSizes) {
    struct Size {
        int w;
        int h;
    };
    // A 0 by 0 window is included, so every check must hold even with nothing to scale into.
    for (Size window : {Size{1, 1}, Size{8000, 8000}, Size{1, 8000}, Size{8000, 1}, Size{0, 0}}) {
        for (int mode = 0; mode <= 2; ++mode) {
            for (Size frame : {Size{640, 400}, Size{640, 480}}) {
                Destination d =
                    compute_destination(frame.w, frame.h, window.w, window.h, mode, 0, false);
                SCOPED_TRACE(testing::Message() << window.w << "x" << window.h << " mode " << mode);
                EXPECT_GE(d.width, 1);
                EXPECT_GE(d.height, 1);
                EXPECT_GT(d.scale_x, 0.0f);
                EXPECT_GT(d.scale_y, 0.0f);
                // Only the scaled modes are held inside the window; mode 0 stays at scale 1 and
                // may overhang it.
                if (mode > 0) {
                    EXPECT_GE(d.x1, 0);
                    EXPECT_GE(d.y1, 0);
                    EXPECT_LE(d.x2, window.w < 1 ? 0 : window.w - 1);
                    EXPECT_LE(d.y2, window.h < 1 ? 0 : window.h - 1);
                }
                PixelRect bands[2];
                int n = letterbox_bands(d, frame.w, frame.h, window.w, window.h, bands);
                for (int i = 0; i < n; ++i) {
                    PixelRect r =
                        map_frame_rect(d, bands[i].x1, bands[i].y1, bands[i].x2, bands[i].y2);
                    // A mapped band may be empty, ending one before its start, but it is never
                    // inverted further.
                    EXPECT_LE(r.x1, r.x2 + 1);
                    EXPECT_LE(r.y1, r.y2 + 1);
                }
            }
        }
    }
}

TEST(WindowSizing, WindowFollowsTheFrame) {
    // A following window of exactly the frame size needs nothing; a window of any other size, 8000
    // square or 1 pixel, is reshaped.
    EXPECT_FALSE(window_needs_reshape(640, 400, 640, 400, true, false));
    EXPECT_TRUE(window_needs_reshape(640, 480, 640, 400, true, true));
    EXPECT_TRUE(window_needs_reshape(640, 400, 8000, 8000, true, false));
    EXPECT_TRUE(window_needs_reshape(640, 400, 1, 1, true, false));
    // A window that need not follow is resized only when the frame size changes.
    EXPECT_FALSE(window_needs_reshape(640, 400, 800, 600, false, false));
    EXPECT_TRUE(window_needs_reshape(640, 480, 800, 600, false, true));
}

TEST(FullscreenSwitching, RequestsWaitForThePendingReshape) {
    // Nothing is applied while a reshape is pending (the third argument), and a request of -1 is
    // not applied even with nothing pending.
    FullscreenStep step = plan_fullscreen(1, 0, 1);
    EXPECT_FALSE(step.apply);
    step = plan_fullscreen(-1, 0, 0);
    EXPECT_FALSE(step.apply);

    step = plan_fullscreen(2, 0, 0);
    EXPECT_TRUE(step.apply);
    EXPECT_TRUE(step.enter);
    EXPECT_EQ(step.new_mode, 2);

    step = plan_fullscreen(1, 2, 0);  // from one full-screen mode to the other
    EXPECT_FALSE(step.enter);
    EXPECT_FALSE(step.leave);
    EXPECT_EQ(step.new_mode, 1);

    // Requesting mode 0 leaves full screen only when a full-screen mode was active.
    step = plan_fullscreen(0, 1, 0);
    EXPECT_TRUE(step.leave);
    EXPECT_EQ(step.new_mode, 0);
    step = plan_fullscreen(0, 0, 0);
    EXPECT_FALSE(step.leave);
}

TEST(TextureCoordinates, TexelCornersAndMirroring) {
    // Coordinates sit 0.01 into the first texel and 0.99 into the last, divided by the texture
    // size: u2 = 639.99/1024.
    TexCoords t = texture_coords(0, 0, 639, 399, 1024, 512);
    EXPECT_FLOAT_EQ(t.u1, 0.01f / 1024);
    EXPECT_FLOAT_EQ(t.u2, 639.99f / 1024);
    EXPECT_FLOAT_EQ(t.v2, 399.99f / 512);
    // With the first column after the last, the two ends swap, which mirrors the picture.
    TexCoords m = texture_coords(9, 0, 0, 0, 10, 1);
    EXPECT_FLOAT_EQ(m.u1, 9.99f / 10);
    EXPECT_FLOAT_EQ(m.u2, 0.01f / 10);
}

TEST(PowerOfTwoPadding, RepeatsTheLastColumnAndRow) {
    EXPECT_EQ(power_of_two_at_least(1), 1);
    // Powers of two are returned unchanged; others are rounded up, so 640 gives 1024.
    EXPECT_EQ(power_of_two_at_least(640), 1024);
    EXPECT_EQ(power_of_two_at_least(512), 512);
    const uint32_t pixels[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2
    std::vector<uint32_t> padded(4 * 4, 0xEE);
    // The 3 x 2 image in a 4 x 4 buffer repeats its last column and copies its last row once; the
    // fourth row keeps its 0xEE.
    pad_to_power_of_two(pixels, 3, 2, padded.data(), 4, 4);
    const std::vector<uint32_t> expected = {1,    2,    3,    3,  //
                                            4,    5,    6,    6,  //
                                            4,    5,    6,    6,  //
                                            0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(padded, expected);
}

}  // namespace
