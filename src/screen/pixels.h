// Pixel-level drawing: the colour write rule, the raw pixel writer and reader, set_pixel and
// fill_box. Writers change the write image, the reader reads the read image.
#pragma once

#include <cstdint>

#include "platform/shared_bytes.h"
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

// Sets one point of the write image in current coordinates and moves the last point there.
void set_pixel(float x, float y, uint32_t colour, uint32_t flags);
// Fills the rectangle between two corners in current coordinates, clipped to the view.
void fill_box(float x1, float y1, float x2, float y2, uint32_t colour);
