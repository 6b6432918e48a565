// World and view coordinates: how graphics coordinates of an image become pixel positions.
//
// Each image has a view rectangle that clips every primitive, a view origin added after
// conversion, an optional world window that scales and offsets coordinates (y up unless
// asked otherwise) and the last point, the graphics cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Moves the last point to (x, y), or by (x, y) with GRAPHICS_STEP (single-precision sums), as
// set_pixel and flood_fill do before they convert it.
inline void move_last_point(Image* image, float x, float y, uint32_t flags) {
    if (flags & GRAPHICS_STEP) {
        image->last_x += x;
        image->last_y += y;
    } else {
        image->last_x = x;
        image->last_y = y;
    }
}

// Sets (flags bit 0) or removes the write image's world window.
void set_world_window(float x1, float y1, float x2, float y2, uint32_t flags);

// Point rule (set_pixel): world transform in extended precision, not narrowed, then rounded
// to nearest, ties to even, then the view origin is added (except in COORDS_PLAIN). This is
// the rule itself; point_to_pixel below gives the same result faster and falls back to it.
inline PixelPosition point_to_pixel_extended(const Image* image, float x, float y) {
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

#if defined(__SSE2__)
// Two neighbouring 32-bit fields of an image (an x and its y) in the low half of a register.
inline __m128i load_field_pair(const void* first) {
    int64_t pair;
    std::memcpy(&pair, first, sizeof pair);
    return _mm_cvtsi64_si128(pair);
}
static_assert(offsetof(Image, world_scale_y) == offsetof(Image, world_scale_x) + 4);
static_assert(offsetof(Image, world_offset_y) == offsetof(Image, world_offset_x) + 4);
static_assert(offsetof(Image, view_y1) == offsetof(Image, view_x1) + 4);
static_assert(offsetof(Image, view_y2) == offsetof(Image, view_x2) + 4);
static_assert(offsetof(Image, view_origin_y) == offsetof(Image, view_origin_x) + 4);

// round_point_in_double trusts a rounding whose squared distance from the integer lies below
// this (so |s - n| < 0.5 - 2^-20), in both lanes.
constexpr double POINT_TIE_BOUND = 0.25 - 0x1p-19;

// The point rule for both coordinates at once in double precision, where it provably rounds
// like the extended form. round_point_in_double converts the coordinates to pixel values s
// (view origin not added), rounds them to 32-bit integers n (in the low lanes of `whole`, and
// as doubles in `rounded`) and returns a mask with all ones in each lane where n is provably
// what the extended rule gives. coordinate_mode is the image's (a caller that has already read
// it passes it on rather than have it read again).
//
// A float times a float is exact in double (48 mantissa bits), so s differs from the exact
// x * scale + offset only by the rounding of the sum, and the extended value by at most 2^-64
// of it. When s lies less than 0.5 - 2^-20 from a 32-bit integer n, |s| is below 2^31 + 1,
// both errors stay under 2^-21, and the exact, the extended and the double value all have n
// as their nearest integer, whatever rounding the conversion used. Values near a tie, beyond
// 32 bits, NaN and infinities fail the test.
inline __m128d round_point_in_double(const Image* image, uint8_t coordinate_mode, float x,
                                     float y, __m128i* whole, __m128d* rounded) {
    __m128d value = _mm_cvtps_pd(_mm_setr_ps(x, y, 0.0f, 0.0f));
    if (coordinate_mode == COORDS_WORLD) [[likely]] {
        const __m128 factors = _mm_castsi128_ps(load_field_pair(&image->world_scale_x));
        const __m128 offsets = _mm_castsi128_ps(load_field_pair(&image->world_offset_x));
        value = _mm_add_pd(_mm_mul_pd(value, _mm_cvtps_pd(factors)), _mm_cvtps_pd(offsets));
    }
    *whole = _mm_cvtpd_epi32(value);
    *rounded = _mm_cvtepi32_pd(*whole);
    // |s - n| < 0.5 - 2^-20, tested on the square (which needs no sign mask; the bound is far
    // from where squaring could blur it).
    const __m128d distance = _mm_sub_pd(value, *rounded);
    return _mm_cmplt_pd(_mm_mul_pd(distance, distance), _mm_set1_pd(POINT_TIE_BOUND));
}

// The point rule, as point_to_pixel_extended gives it, faster where that is provably equal.
inline PixelPosition point_to_pixel(const Image* image, float x, float y) {
    __m128i whole;
    __m128d rounded;
    const uint8_t mode = image->coordinate_mode;
    if (_mm_movemask_pd(round_point_in_double(image, mode, x, y, &whole, &rounded)) == 3) {
        PixelPosition p{_mm_cvtsi128_si32(whole), _mm_cvtsi128_si32(_mm_srli_si128(whole, 4))};
        if (mode != COORDS_PLAIN) {
            p.column = add_saturated(p.column, image->view_origin_x);
            p.row = add_saturated(p.row, image->view_origin_y);
        }
        return p;
    }
    return point_to_pixel_extended(image, x, y);
}
#else
inline PixelPosition point_to_pixel(const Image* image, float x, float y) {
    return point_to_pixel_extended(image, x, y);
}
#endif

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
