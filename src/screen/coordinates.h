// World and view coordinates: how graphics coordinates of an image become pixel positions.
//
// Each image has a view rectangle that clips every primitive, a view origin added after
// conversion, an optional world window that scales and offsets coordinates (y up unless
// asked otherwise) and the last point, the graphics cursor.
#pragma once

#include <cstdint>

#include "screen/checked_convert.h"
#include "screen/image.h"

// Values of Image::coordinate_mode.
constexpr uint8_t COORDS_PLAIN = 0;  // pixels; whole-image view, no origin
constexpr uint8_t COORDS_VIEW = 1;   // pixels plus the view origin
constexpr uint8_t COORDS_WORLD = 2;  // world window

// Flags of set_world_window.
constexpr uint32_t WORLD_WINDOW_GIVEN = 1;
constexpr uint32_t WORLD_SCREEN_ORIENTATION = 2;  // world y grows downward like pixel rows

// Flags of the graphics primitives.
constexpr uint32_t GRAPHICS_STEP = 1;  // relative to the last point

struct PixelPosition {
    int32_t column;
    int32_t row;
};

// Sets (flags bit 0) or removes the write image's world window.
void set_world_window(float x1, float y1, float x2, float y2, uint32_t flags);

// Point rule (set_pixel): world transform in extended precision, not narrowed, then rounded
// to nearest, ties to even, then the view origin is added (except in COORDS_PLAIN).
inline PixelPosition point_to_pixel(const Image* image, float x, float y) {
    long double px = x;
    long double py = y;
    if (image->coordinate_mode == COORDS_WORLD) {
        px = px * image->world_scale_x + image->world_offset_x;
        py = py * image->world_scale_y + image->world_offset_y;
    }
    PixelPosition p{round_even_to_int32(px), round_even_to_int32(py)};
    if (image->coordinate_mode != COORDS_PLAIN) {
        p.column = add_saturated(p.column, image->view_origin_x);
        p.row = add_saturated(p.row, image->view_origin_y);
    }
    return p;
}

// Corner rule (fill_box, flood_fill): as point_to_pixel, but the transformed value is first
// narrowed to single precision.
PixelPosition corner_to_pixel(const Image* image, float x, float y);

// True when the pixel lies inside the image's view rectangle (bounds inclusive).
inline bool view_contains(const Image* image, int32_t column, int32_t row) {
    return column >= image->view_x1 && column <= image->view_x2 && row >= image->view_y1 &&
           row <= image->view_y2;
}

// True when the view is the whole image and the origin is (0, 0).
bool view_is_whole_image(const Image* image);
