// Pixel-level drawing: the colour write rule, the raw pixel writer and reader, set_pixel and
// fill_box. Writers change the write image, the reader reads the read image.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "platform/shared_bytes.h"
#include "screen/coordinates.h"
#include "screen/image.h"

// Flags of set_pixel besides GRAPHICS_STEP (coordinates.h).
constexpr uint32_t PIXEL_COLOUR_GIVEN = 2;

// The blended value of a true-colour pixel d overwritten by c (blending on, any alpha).
uint32_t blend_colour(uint32_t colour, uint32_t destination);

// Writes colour c over the pixel at index `index` of a graphics image: palette images store
// c AND colour_mask; true-colour images store c or blend it by its alpha. Inline because
// every pixel of every primitive goes through it. Frame production may be reading the pixel
// at the same moment, so the store is atomic; the program thread, the only writer, reads it
// plainly.
inline void write_colour(Image* image, uint32_t index, uint32_t colour) {
    if (image->bytes_per_pixel == 1) {
        store_shared(image->pixels[index], uint8_t(colour & image->colour_mask));
    } else if (image->bytes_per_pixel == 4) {
        uint32_t* pixel = reinterpret_cast<uint32_t*>(image->pixels) + index;
        store_shared(*pixel, image->blend_off ? colour : blend_colour(colour, *pixel));
    }
}

// The colour write rule at a pixel of the write image; the position must lie in the image.
void put_pixel(int32_t column, int32_t row, uint32_t colour);
// As put_pixel, but nothing happens outside the write image's view rectangle.
void put_pixel_clipped(int32_t column, int32_t row, uint32_t colour);
// A pixel of the read image: the byte AND colour_mask, or the 32-bit value. The position must
// lie in the image.
uint32_t read_pixel(int32_t column, int32_t row);

// Sets one point of the write image in current coordinates and moves the last point there:
// any image, any position, any error state.
void set_pixel_general(float x, float y, uint32_t colour, uint32_t flags);
// Draws the write image's last point in `colour` with the extended-precision point rule.
void draw_last_point(Image* image, uint32_t colour);

#if defined(__SSE2__)
// The pixel index of a point of a graphics image when the point lies inside the clip area
// (the image in COORDS_PLAIN, the view otherwise) and its rounding provably agrees with the
// extended rule: true and the index, or false, which leaves the point to draw_last_point. The
// view test is done in doubles, where adding the view origin cannot overflow; inside the view
// the 32-bit sum is exact. The rounding test and the view test share one mask, so the usual
// point takes a single branch between conversion and store.
inline bool find_point_index(const Image* image, float x, float y, size_t* index) {
    __m128i whole;
    __m128d rounded;
    __m128d usable = round_point_in_double(image, x, y, &whole, &rounded);
    if (image->coordinate_mode != COORDS_PLAIN) [[likely]] {
        const __m128i origin = load_field_pair(&image->view_origin_x);
        rounded = _mm_add_pd(rounded, _mm_cvtepi32_pd(origin));
        // Not below the low corner and not above the high one (rounded is never NaN).
        const __m128d high = _mm_cvtepi32_pd(load_field_pair(&image->view_x2));
        const __m128d low = _mm_cvtepi32_pd(load_field_pair(&image->view_x1));
        usable = _mm_and_pd(usable, _mm_cmpnlt_pd(high, rounded));
        usable = _mm_and_pd(usable, _mm_cmpnlt_pd(rounded, low));
        whole = _mm_add_epi32(whole, origin);
    }
    if (_mm_movemask_pd(usable) != 3) [[unlikely]] return false;
    const uint64_t column = uint32_t(_mm_cvtsi128_si32(whole));
    const uint64_t row = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1)));
    // The whole test in COORDS_PLAIN; in the other modes it keeps even a damaged view from
    // letting the point leave the storage.
    if (column >= image->width || row >= image->height) [[unlikely]] return false;
    *index = column + row * image->width;
    return true;
}
#endif

// Sets one point of the write image in current coordinates and moves the last point there.
// Inline because programs plot points one statement at a time: a palette image without a
// pending error takes the short road here, everything else set_pixel_general. The position
// is found as point_to_pixel finds it (double precision where that provably rounds like the
// extended rule, the extended rule otherwise) and clipped in double precision, where the view
// origin cannot overflow.
inline void set_pixel(float x, float y, uint32_t colour, uint32_t flags) {
    Image* image = write_image();
    // Text images have two bytes per cell, so one byte per pixel means a palette image.
    if (pending_error.load(std::memory_order_relaxed) != 0 || image->bytes_per_pixel != 1 ||
        image->pixels == nullptr) [[unlikely]] {
        set_pixel_general(x, y, colour, flags);
        return;
    }
    move_last_point(image, x, y, flags);
    x = image->last_x;
    y = image->last_y;
    if (!(flags & PIXEL_COLOUR_GIVEN)) colour = image->foreground_colour;
    image->draw_colour = colour;
#if defined(__SSE2__)
    size_t index;
    if (!find_point_index(image, x, y, &index)) [[unlikely]] {
        draw_last_point(image, colour);  // off the view, near a tie, or far out
        return;
    }
    store_shared(image->pixels[index], uint8_t(colour & image->colour_mask));
#else
    draw_last_point(image, colour);
#endif
}
// Fills the rectangle between two corners in current coordinates, clipped to the view.
void fill_box(float x1, float y1, float x2, float y2, uint32_t colour);
