// The renderer's arithmetic, free of GL so that it can be checked on its own: where a frame
// goes in the window, the letterbox bands, when the window must follow the frame, full-screen
// switching, texture coordinates and power-of-two padding.
#pragma once

#include <cstddef>
#include <cstdint>

// Where an fw x fh frame is drawn in a W x H window (inclusive corners).
struct Destination {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    int32_t width;
    int32_t height;
    float scale_x;  // window pixels per frame pixel
    float scale_y;
    int32_t letterbox;  // 0 none, 1 bands left and right, 2 bands above and below
    bool smooth;
};

constexpr int32_t LETTERBOX_NONE = 0;
constexpr int32_t LETTERBOX_SIDES = 1;
constexpr int32_t LETTERBOX_TOP_BOTTOM = 2;

Destination compute_destination(int32_t frame_w, int32_t frame_h, int32_t window_w,
                                int32_t window_h, int32_t fullscreen_mode, int32_t resize_mode,
                                bool fullscreen_smooth);

struct PixelRect {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
};

// A rectangle in frame pixels as window pixels.
PixelRect map_frame_rect(const Destination& d, int32_t a, int32_t b, int32_t c, int32_t e);

// The letterbox bands in frame coordinates (to be mapped like the frame); the count, 0 or 2.
int letterbox_bands(const Destination& d, int32_t frame_w, int32_t frame_h, int32_t window_w,
                    int32_t window_h, PixelRect bands[2]);

// Whether a windowed redraw must resize the window to the frame.
bool window_needs_reshape(int32_t frame_w, int32_t frame_h, int32_t window_w, int32_t window_h,
                          bool follows_frame, bool frame_size_changed);

// What a pending full-screen request asks of the window.
struct FullscreenStep {
    bool apply;  // the request is taken now
    bool leave;  // leave full screen and resize the window to the frame
    bool enter;  // switch to full screen
    int32_t new_mode;
};
FullscreenStep plan_fullscreen(int32_t request, int32_t mode, int32_t reshape_pending);

struct TexCoords {
    float u1;
    float v1;
    float u2;
    float v2;
};
// Texture coordinates of inclusive source texel corners in a tw x th texture.
TexCoords texture_coords(int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t tw,
                         int32_t th);

// The smallest power of two not below n (n >= 1).
int32_t power_of_two_at_least(int32_t n);
// Copies a w x h picture into a tw x th buffer (tw >= w, th >= h) and repeats its right
// column and bottom row into the padding next to it.
void pad_to_power_of_two(const uint32_t* pixels, int32_t w, int32_t h, uint32_t* padded, int32_t tw,
                         int32_t th);
