/*
 * Carries out the pixel writers, the pixel reader and fill_box. Each writer takes the write image
 * and tests the position against its storage, and where asked against its view, before writing
 * through write_colour, store_shared or fill_shared. read_pixel reads the read image. fill_box
 * turns both corners into pixels, puts them in order, clips them to the view and the image, and
 * then fills a palette image byte by byte. A true-colour image gets a plain fill or a blend pixel
 * by pixel.
 */
#include "screen/pixels.h"

#include <algorithm>
#include <utility>

#include "core/errors.h"
#include "screen/blend_tables.h"
#include "screen/coordinates.h"
#include "screen/image.h"

namespace {

constexpr int32_t ERROR_ILLEGAL_FUNCTION_CALL = 5;
// Clearing bit 0 of each channel lets two pixels be added without a channel carrying into the next
// one. For example, 0xFF + 0xFF becomes 0xFE + 0xFE = 0x1FC, which halves to 0xFE.
constexpr uint32_t CHANNEL_LOW_BITS_CLEAR = 0xFEFEFE;

bool inside_image(const Image* image, int32_t column, int32_t row) {
    // Casting to unsigned turns a negative position into a huge one, so one comparison rejects
    // both sides: column -1 becomes 0xFFFFFFFF. An image without pixel storage counts as
    // containing no position.
    return image->pixels != nullptr && uint32_t(column) < image->width &&
           uint32_t(row) < image->height;
}

uint32_t pixel_index(const Image* image, int32_t column, int32_t row) {
    // Row-major with width pixels per row: column 3, row 2 at width 320 gives index 643.
    return uint32_t(column) + uint32_t(row) * image->width;
}

uint32_t* true_colour_pixels(Image* image) {
    return reinterpret_cast<uint32_t*>(image->pixels);
}

void fill_true_colour_rows(Image* image, int32_t c1, int32_t r1, int32_t c2, int32_t r2,
                           uint32_t colour) {
    // Needs c1 <= c2 and r1 <= r2, which fill_box makes sure of before calling.
    const size_t count = size_t(c2 - c1) + 1;
    if (count == image->width) {  // whole rows lie back to back: one fill
        fill_shared(true_colour_pixels(image) + pixel_index(image, 0, r1), colour,
                    count * (size_t(r2 - r1) + 1));
        return;
    }
    for (int32_t row = r1; row <= r2; ++row) {
        fill_shared(true_colour_pixels(image) + pixel_index(image, c1, row), colour, count);
    }
}

}  // namespace

uint32_t blend_colour(uint32_t colour, uint32_t destination) {
    uint32_t alpha = colour >> 24;
    // Alpha 0 leaves the destination unchanged, and alpha 255 replaces it, alpha included.
    if (alpha == 0) return destination;
    if (alpha == 255) return colour;
    // An alpha near one half takes a shortcut: each channel is the average of source and
    // destination with their low bits dropped, so 0xFF over 0x00 gives 0x7F.
    if (alpha == 127 || alpha == 128) {
        uint32_t rgb =
            ((colour & CHANNEL_LOW_BITS_CLEAR) + (destination & CHANNEL_LOW_BITS_CLEAR)) >> 1;
        return (uint32_t(alpha_entry(alpha, destination >> 24)) << 24) | rgb;
    }
    // Any other alpha goes through blend_entry once for each channel.
    uint32_t blue = blend_entry(alpha, colour & 0xFF, destination & 0xFF);
    uint32_t green = blend_entry(alpha, (colour >> 8) & 0xFF, (destination >> 8) & 0xFF);
    uint32_t red = blend_entry(alpha, (colour >> 16) & 0xFF, (destination >> 16) & 0xFF);
    uint32_t new_alpha = alpha_entry(destination >> 24, alpha);
    return (new_alpha << 24) | (red << 16) | (green << 8) | blue;
}

void put_pixel(int32_t column, int32_t row, uint32_t colour) {
    Image* image = write_image();
    // Callers only pass positions inside the image; the test keeps a faulty caller from
    // writing outside the storage.
    if (!inside_image(image, column, row)) return;
    write_colour(image, pixel_index(image, column, row), colour);
}

void put_pixel_clipped(int32_t column, int32_t row, uint32_t colour) {
    // The view test comes first; put_pixel then tests the image bounds as well.
    if (!view_contains(write_image(), column, row)) return;
    put_pixel(column, row, colour);
}

uint32_t read_pixel(int32_t column, int32_t row) {
    const Image* image = read_image();
    // Returns 0 for a position outside the image or when there is no pixel storage.
    if (!inside_image(image, column, row)) return 0;
    uint32_t index = pixel_index(image, column, row);
    if (image->bytes_per_pixel == 4) {
        return reinterpret_cast<const uint32_t*>(image->pixels)[index];
    }
    if (image->bytes_per_pixel == 1) return image->pixels[index] & image->colour_mask;
    // Pixels that are neither 1 nor 4 bytes wide, such as text cells, read as 0.
    return 0;
}

void draw_last_point(Image* image, uint32_t colour) {
    PixelPosition p = point_to_pixel_extended(image, image->last_x, image->last_y);
    // Outside COORDS_PLAIN the view decides; the image test beside it keeps even a damaged
    // view from letting the point leave the storage.
    bool visible = inside_image(image, p.column, p.row) &&
                   (image->coordinate_mode == COORDS_PLAIN || view_contains(image, p.column, p.row));
    if (visible) write_colour(image, pixel_index(image, p.column, p.row), colour);
}

void set_pixel_general(float x, float y, uint32_t colour, uint32_t flags) {
    // With an error pending, the call returns before the last point moves.
    if (pending_error.load(std::memory_order_relaxed) != 0) return;
    Image* image = write_image();
    if (image->is_text) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    // The last point moves before the colour is chosen, and it moves even when the point is then
    // clipped away.
    move_last_point(image, x, y, flags);
    if (!(flags & PIXEL_COLOUR_GIVEN)) colour = image->foreground_colour;
    image->draw_colour = colour;
    draw_last_point(image, colour);
}

void fill_box(float x1, float y1, float x2, float y2, uint32_t colour) {
    Image* image = write_image();
    // Text images and images without storage are left unchanged, and no error is raised.
    if (image->is_text || image->pixels == nullptr) return;
    PixelPosition a = corner_to_pixel(image, x1, y1);
    PixelPosition b = corner_to_pixel(image, x2, y2);
    int32_t c1 = a.column, c2 = b.column, r1 = a.row, r2 = b.row;
    // After the swaps the corner order no longer matters.
    if (c1 > c2) std::swap(c1, c2);
    if (r1 > r2) std::swap(r1, r2);
    // The view always lies inside the image; bounding it by the image as well keeps even a
    // damaged view from letting the fill leave the storage.
    int32_t left = std::max(image->view_x1, 0);
    int32_t right = std::min(image->view_x2, image->width - 1);
    int32_t top = std::max(image->view_y1, 0);
    int32_t bottom = std::min(image->view_y2, image->height - 1);
    // A box wholly outside the clip area returns here. Clamping it instead would give an inverted
    // range.
    if (c2 < left || c1 > right || r2 < top || r1 > bottom) return;
    c1 = std::max(c1, left);
    c2 = std::min(c2, right);
    r1 = std::max(r1, top);
    r2 = std::min(r2, bottom);

    if (image->bytes_per_pixel == 1) {
        // For example, colour 0x1A with mask 0x0F stores 0x0A.
        uint8_t byte = uint8_t(colour & image->colour_mask);
        size_t count = size_t(c2 - c1) + 1;
        if (count == image->width) {  // whole rows lie back to back: one fill
            fill_shared(image->pixels + pixel_index(image, 0, r1), byte,
                        count * (size_t(r2 - r1) + 1));
            return;
        }
        for (int32_t row = r1; row <= r2; ++row) {
            fill_shared(image->pixels + pixel_index(image, c1, row), byte, count);
        }
        return;
    }
    // Only 1-byte and 4-byte pixels are filled.
    if (image->bytes_per_pixel != 4) return;
    uint32_t alpha = colour >> 24;
    // With blending off, or with an opaque colour, every pixel simply takes the colour.
    if (image->blend_off || alpha == 255) {
        fill_true_colour_rows(image, c1, r1, c2, r2, colour);
        return;
    }
    // A fully transparent colour leaves every pixel as it was.
    if (alpha == 0) return;
    for (int32_t row = r1; row <= r2; ++row) {
        uint32_t* pixel = true_colour_pixels(image) + pixel_index(image, c1, row);
        for (int32_t column = c1; column <= c2; ++column, ++pixel) {
            // Each pixel is read, blended with the colour and stored back one at a time.
            store_shared(*pixel, blend_colour(colour, *pixel));
        }
    }
}
