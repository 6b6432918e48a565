/*
 * Pure arithmetic for the renderer. It works out where the frame lands in the window under the
 * full-screen and resize modes, and maps frame rectangles and letterbox bands into that area. It
 * also gives texture coordinates for inclusive texel corners, does power-of-two padding, and
 * decides on reshapes and full-screen switches. The result of compute_destination feeds
 * map_frame_rect and letterbox_bands.
 */
#include "present/render_geometry.h"

#include <cmath>
#include <cstring>
#include <cstdlib>

namespace {

int32_t round_to_int(float v) {
    // Far outside any window the value no longer matters, but the conversion must stay defined.
    if (!(v > -1e9f && v < 1e9f)) return v > 0 ? 1000000000 : -1000000000;
    return int32_t(std::nearbyint(v));
}

}  // namespace

Destination compute_destination(int32_t fw, int32_t fh, int32_t W, int32_t H,
                                int32_t fullscreen_mode, int32_t resize_mode,
                                bool fullscreen_smooth) {
    // A window reported with no area (minimised) is treated as one pixel.
    if (W < 1) W = 1;
    if (H < 1) H = 1;
    if (fw < 1) fw = 1;
    if (fh < 1) fh = 1;
    bool scaling = false;
    bool keep_aspect = false;
    Destination d{};
    // Only full-screen mode 2 keeps the aspect ratio; resize mode stretches the frame over the
    // whole window.
    if (fullscreen_mode > 0) {
        scaling = true;
        keep_aspect = fullscreen_mode == 2;
        d.smooth = fullscreen_smooth;
    } else if (resize_mode > 0) {
        scaling = true;
        d.smooth = resize_mode == 2;
    }
    // A window of exactly the frame's size is drawn 1:1 and unsmoothed whatever the modes, because
    // this replaces the smoothing chosen above.
    if (W == fw && H == fh) {
        d = Destination{0, 0, fw - 1, fh - 1, fw, fh, 1.0f, 1.0f, LETTERBOX_NONE, false};
        return d;
    }
    const float window_aspect = float(W) / float(H);
    const float frame_aspect = float(fw) / float(fh);
    // Without scaling, the frame stays at 1:1 in the top-left corner.
    if (!scaling) {
        d.x1 = 0;
        d.y1 = 0;
        d.x2 = fw - 1;
        d.y2 = fh - 1;
    } else if (keep_aspect && window_aspect != frame_aspect) {
        // A band always leaves at least one pixel of picture, even in a one-pixel window.
        if (window_aspect > frame_aspect) {
            // A 640 x 400 frame in a 1280 x 720 window: 1.778 > 1.6, so w = 1152, x1 = 64 and x2 =
            // 1215, and both scales come to 1.8.
            int32_t w = int32_t(float(H) * frame_aspect);
            if (w < 1) w = 1;
            d.x1 = W / 2 - w / 2;
            d.y1 = 0;
            d.x2 = d.x1 + w - 1;
            d.y2 = H - 1;
            d.letterbox = LETTERBOX_SIDES;
        } else {
            int32_t h = int32_t(float(W) / frame_aspect);
            if (h < 1) h = 1;
            d.x1 = 0;
            d.y1 = H / 2 - h / 2;
            d.x2 = W - 1;
            d.y2 = d.y1 + h - 1;
            d.letterbox = LETTERBOX_TOP_BOTTOM;
        }
    } else {
        d.x1 = 0;
        d.y1 = 0;
        d.x2 = W - 1;
        d.y2 = H - 1;
    }
    d.width = d.x2 - d.x1 + 1;
    d.height = d.y2 - d.y1 + 1;
    d.scale_x = float(d.width) / float(fw);
    d.scale_y = float(d.height) / float(fh);
    return d;
}

PixelRect map_frame_rect(const Destination& d, int32_t a, int32_t b, int32_t c, int32_t e) {
    // Corners may come in either order. The size is rounded up, so at scale 1.8 frame columns 0 to
    // 9 cover int(18.99) = 18 pixels, starting at x1.
    const int32_t left = a < c ? a : c;
    const int32_t top = b < e ? b : e;
    PixelRect r{};
    r.x1 = round_to_int(float(left) * d.scale_x) + d.x1;
    r.y1 = round_to_int(float(top) * d.scale_y) + d.y1;
    const int32_t width = int32_t(float(std::abs(c - a) + 1) * d.scale_x + 0.99f);
    const int32_t height = int32_t(float(std::abs(e - b) + 1) * d.scale_y + 0.99f);
    r.x2 = r.x1 + width - 1;
    r.y2 = r.y1 + height - 1;
    return r;
}

int letterbox_bands(const Destination& d, int32_t fw, int32_t fh, int32_t W, int32_t H,
                    PixelRect bands[2]) {
    if (d.letterbox == LETTERBOX_SIDES) {
        // Bands are in frame coordinates and reach past the frame edge to cover the bars. With x1
        // = 64 and scale 1.8, the left band runs from round(-36.56) = -37 to -1 and the right band
        // from 640 to 676.
        bands[0] = {round_to_int(float(-d.x1) / d.scale_x - 1.0f), 0, -1, fh - 1};
        bands[1] = {fw, 0, round_to_int(float(W - d.x1 - 1) / d.scale_x + 1.0f), fh - 1};
        return 2;
    }
    if (d.letterbox == LETTERBOX_TOP_BOTTOM) {
        bands[0] = {0, round_to_int(float(-d.y1) / d.scale_y - 1.0f), fw - 1, -1};
        bands[1] = {0, fh, fw - 1, round_to_int(float(H - d.y1 - 1) / d.scale_y + 1.0f)};
        return 2;
    }
    return 0;
}

bool window_needs_reshape(int32_t fw, int32_t fh, int32_t W, int32_t H, bool follows_frame,
                          bool frame_size_changed) {
    return (W != fw || H != fh) && (follows_frame || frame_size_changed);
}

FullscreenStep plan_fullscreen(int32_t request, int32_t mode, int32_t reshape_pending) {
    FullscreenStep step{false, false, false, mode};
    // A request of -1 means none, and any request waits while a reshape is pending. A request
    // other than 0, 1 or 2 reports apply with nothing changed. Switching between modes 1 and 2
    // changes the mode without entering.
    if (reshape_pending != 0 || request == -1) return step;
    step.apply = true;
    if (request == 0) {
        step.leave = mode != 0;
        step.new_mode = 0;
    } else if (request == 1 || request == 2) {
        step.enter = mode == 0;
        step.new_mode = request;
    }
    return step;
}

TexCoords texture_coords(int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t tw,
                         int32_t th) {
    TexCoords t{};
    const float w = float(tw);
    const float h = float(th);
    if (sx1 <= sx2) {
        // Insets of 0.01 keep the coordinates inside the first and last texels; for 64 texels,
        // corners 0 and 63 map to 0.01/64 and 63.99/64. Reversed corners swap the insets and
        // mirror the picture.
        t.u1 = (float(sx1) + 0.01f) / w;
        t.u2 = (float(sx2) + 0.99f) / w;
    } else {
        t.u1 = (float(sx1) + 0.99f) / w;
        t.u2 = (float(sx2) + 0.01f) / w;
    }
    if (sy1 <= sy2) {
        t.v1 = (float(sy1) + 0.01f) / h;
        t.v2 = (float(sy2) + 0.99f) / h;
    } else {
        t.v1 = (float(sy1) + 0.99f) / h;
        t.v2 = (float(sy2) + 0.01f) / h;
    }
    return t;
}

int32_t power_of_two_at_least(int32_t n) {
    // Capped at 2^30 so that the shift cannot overflow. 640 gives 1024, and anything below 2 gives
    // 1.
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

void pad_to_power_of_two(const uint32_t* pixels, int32_t w, int32_t h, uint32_t* padded, int32_t tw,
                         int32_t th) {
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = padded + size_t(y) * tw;
        std::memcpy(row, pixels + size_t(y) * w, size_t(w) * 4);
        // One extra column and one extra row copy the edge, so a filter sampling just past the
        // picture meets edge colours. The rest of the padding is left as it was. Both w and h must
        // be at least 1.
        if (tw > w) row[w] = row[w - 1];
    }
    if (th > h) {
        const int32_t span = tw > w ? w + 1 : w;
        std::memcpy(padded + size_t(h) * tw, padded + size_t(h - 1) * tw, size_t(span) * 4);
    }
}
