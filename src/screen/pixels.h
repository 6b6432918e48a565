// Pixel-level drawing: the colour write rule, the raw pixel writer and reader, set_pixel and
// fill_box. Writers change the write image, the reader reads the read image.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// What a plotted point needs of an image's size and kind, read with two loads where the
// fields would take five: a plotted point is limited by how many loads it issues more than by
// how many instructions it runs. width and height lie side by side, and so do
// bytes_per_pixel, bits_per_pixel, coordinate_mode and colour_mask.
struct ImageShape {
    uint64_t width;
    uint64_t height;
    uint64_t kind;  // bytes and bits per pixel, coordinate mode, padding, colour mask
};
static_assert(std::endian::native == std::endian::little);
static_assert(offsetof(Image, height) == offsetof(Image, width) + 2);
static_assert(offsetof(Image, coordinate_mode) == offsetof(Image, bytes_per_pixel) + 2);
static_assert(offsetof(Image, colour_mask) == offsetof(Image, bytes_per_pixel) + 4);
inline ImageShape load_image_shape(const Image* image) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(image);
    uint32_t size;
    uint64_t kind;
    std::memcpy(&size, bytes + offsetof(Image, width), sizeof size);
    std::memcpy(&kind, bytes + offsetof(Image, bytes_per_pixel), sizeof kind);
    return {size & 0xFFFF, size >> 16, kind};
}
inline uint32_t shape_bytes_per_pixel(const ImageShape& shape) {
    return uint8_t(shape.kind);
}
inline uint8_t shape_coordinate_mode(const ImageShape& shape) {
    return uint8_t(shape.kind >> 16);
}
inline uint32_t shape_colour_mask(const ImageShape& shape) {
    return uint32_t(shape.kind >> 32);
}

#if defined(__SSE2__)
// The pixel index of a point of a graphics image of the given shape when the point lies inside
// the clip area (the image in COORDS_PLAIN, the view otherwise) and its rounding provably
// agrees with the extended rule: true and the index, or false, which leaves the point to
// draw_last_point. The view test is done in doubles, where adding the view origin cannot
// overflow; inside the view the 32-bit sum is exact. The rounding test and the view test share
// one mask, so the usual point takes a single branch between conversion and store.
inline bool find_point_index(const Image* image, const ImageShape& shape, float x, float y,
                             size_t* index) {
    __m128i whole;
    __m128d rounded;
    const uint8_t mode = shape_coordinate_mode(shape);
    __m128d usable = round_point_in_double(image, mode, x, y, &whole, &rounded);
    if (mode != COORDS_PLAIN) [[likely]] {
        const __m128i origin = load_field_pair(&image->view_origin_x);
        rounded = _mm_add_pd(rounded, _mm_cvtepi32_pd(origin));
        // Both corners with one load: view_x1, view_y1, view_x2, view_y2 lie side by side.
        static_assert(offsetof(Image, view_x2) == offsetof(Image, view_x1) + 8);
        const __m128i view = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&image->view_x1));
        const __m128d low = _mm_cvtepi32_pd(view);
        const __m128d high = _mm_cvtepi32_pd(_mm_unpackhi_epi64(view, view));
        // Not below the low corner and not above the high one (rounded is never NaN).
        usable = _mm_and_pd(usable, _mm_cmpnlt_pd(high, rounded));
        usable = _mm_and_pd(usable, _mm_cmpnlt_pd(rounded, low));
        whole = _mm_add_epi32(whole, origin);
    }
    if (_mm_movemask_pd(usable) != 3) [[unlikely]] return false;
    const uint64_t column = uint32_t(_mm_cvtsi128_si32(whole));
    const uint64_t row = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1)));
    // The whole test in COORDS_PLAIN; in the other modes it keeps even a damaged view from
    // letting the point leave the storage.
    if (column >= shape.width || row >= shape.height) [[unlikely]] return false;
    *index = column + row * shape.width;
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
    const ImageShape shape = load_image_shape(image);
    // Text images have two bytes per cell, so one byte per pixel means a palette image.
    if (pending_error.load(std::memory_order_relaxed) != 0 || shape_bytes_per_pixel(shape) != 1 ||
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
    if (!find_point_index(image, shape, x, y, &index)) [[unlikely]] {
        draw_last_point(image, colour);  // off the view, near a tie, or far out
        return;
    }
    store_shared(image->pixels[index], uint8_t(colour & shape_colour_mask(shape)));
#else
    draw_last_point(image, colour);
#endif
}
// Fills the rectangle between two corners in current coordinates, clipped to the view.
void fill_box(float x1, float y1, float x2, float y2, uint32_t colour);
