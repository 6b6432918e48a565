// The point rule and set_pixel as they are specified, one point at a time in extended
// precision: the reference the double-precision short road is compared with. Works on a copy
// of a palette image's pixels.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "screen/coordinates.h"
#include "screen/image.h"
#include "screen/pixels.h"

// A rounded extended value to 32 bits: NaN to INT32_MIN, the rest saturated.
inline int32_t reference_to_int32(long double value) {
    if (std::isnan(value)) return INT32_MIN;
    if (value <= -2147483648.0L) return INT32_MIN;
    if (value >= 2147483647.0L) return INT32_MAX;
    return int32_t(value);
}

inline int32_t reference_add_origin(int32_t position, int32_t origin) {
    const int64_t sum = int64_t(position) + origin;
    return sum < INT32_MIN ? INT32_MIN : sum > INT32_MAX ? INT32_MAX : int32_t(sum);
}

// x * scale + offset from single-precision operands in extended precision, not narrowed,
// rounded to nearest, ties to even; then the view origin outside COORDS_PLAIN.
inline PixelPosition reference_point_to_pixel(const Image* image, float x, float y) {
    long double px = x;
    long double py = y;
    if (image->coordinate_mode == COORDS_WORLD) {
        px = px * static_cast<long double>(image->world_scale_x) +
             static_cast<long double>(image->world_offset_x);
        py = py * static_cast<long double>(image->world_scale_y) +
             static_cast<long double>(image->world_offset_y);
    }
    std::fesetround(FE_TONEAREST);
    PixelPosition p{reference_to_int32(std::nearbyintl(px)),
                    reference_to_int32(std::nearbyintl(py))};
    if (image->coordinate_mode != COORDS_PLAIN) {
        p.column = reference_add_origin(p.column, image->view_origin_x);
        p.row = reference_add_origin(p.row, image->view_origin_y);
    }
    return p;
}

// What set_pixel does to a palette image without a pending error: `pixels` is a copy of the
// image's bytes, `image` a copy of its record (last point and draw colour change in it).
inline void reference_set_pixel(Image& image, std::vector<uint8_t>& pixels, float x, float y,
                                uint32_t colour, uint32_t flags) {
    if (flags & GRAPHICS_STEP) {
        image.last_x += x;
        image.last_y += y;
    } else {
        image.last_x = x;
        image.last_y = y;
    }
    if (!(flags & PIXEL_COLOUR_GIVEN)) colour = image.foreground_colour;
    image.draw_colour = colour;
    const PixelPosition p = reference_point_to_pixel(&image, image.last_x, image.last_y);
    const bool visible =
        image.coordinate_mode == COORDS_PLAIN
            ? p.column >= 0 && p.column < image.width && p.row >= 0 && p.row < image.height
            : p.column >= image.view_x1 && p.column <= image.view_x2 && p.row >= image.view_y1 &&
                  p.row <= image.view_y2;
    if (visible) pixels[size_t(p.column) + size_t(p.row) * image.width] = uint8_t(colour & image.colour_mask);
}
