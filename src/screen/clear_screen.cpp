#include "screen/clear_screen.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "platform/shared_bytes.h"
#include "screen/coordinates.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/pixels.h"
#include "screen/screen_mode.h"

namespace {

constexpr int32_t ILLEGAL_FUNCTION_CALL = 5;
constexpr int32_t CLEAR_DEFAULT = -1;  // no method given

// The blank cell of a clear takes the fill colour's low three bits as background and keeps
// the image's foreground with its blink bit.
uint8_t clear_attribute(const Image* image, uint32_t fill) {
    const uint32_t foreground = image->foreground_colour;
    return uint8_t((fill & 7) * 16 + (foreground & 15) + (foreground & 16) * 8);
}

void clear_text(Image* image, int32_t method, uint32_t fill) {
    const uint8_t attribute = clear_attribute(image, fill);
    switch (method) {
        case CLEAR_DEFAULT:
            fill_blank_rows(image, image->view_print_top, image->view_print_bottom, attribute);
            fill_blank_rows(image, image->height, image->height, attribute);
            break;
        case CLEAR_WHOLE_IMAGE:
            fill_blank_rows(image, 1, image->height, attribute);
            break;
        case CLEAR_TEXT_RANGE:
            fill_blank_rows(image, image->view_print_top, image->view_print_bottom, attribute);
            break;
        default:  // the view: text images have none
            break;
    }
}

size_t row_bytes(const Image* image) {
    return size_t(image->width) * image->bytes_per_pixel;
}

// Pixel rows first_row to last_row (inclusive, inside the image) over the whole width.
void fill_pixel_rows(Image* image, int32_t first_row, int32_t last_row, uint32_t fill) {
    if (first_row > last_row) return;
    if (image->bytes_per_pixel == 1) {
        fill_shared(image->pixels + size_t(first_row) * row_bytes(image), uint8_t(fill),
                    size_t(last_row - first_row + 1) * row_bytes(image));
    } else {
        fill_rect(0, first_row, image->width - 1, last_row, fill);
    }
}

void clear_view(Image* image, uint32_t fill) {
    if (image->coordinate_mode != COORDS_PLAIN) {
        // The window corners map onto the view's edges, so this covers exactly the view.
        fill_box(image->window_x1, image->window_y1, image->window_x2, image->window_y2, fill);
    } else {
        fill_pixel_rows(image, 0, image->height - 1, fill);
    }
}

void clear_graphics(Image* image, int32_t method, uint32_t fill) {
    // A clear stores the fill colour itself: blending is switched off for the fill only.
    const uint8_t blend_off = image->blend_off;
    image->blend_off = 1;
    switch (method) {
        case CLEAR_WHOLE_IMAGE:
            fill_pixel_rows(image, 0, image->height - 1, fill);
            break;
        case CLEAR_TEXT_RANGE: {
            const int32_t cell_height = std::max(font_cell_height(image->font), 1);
            const int32_t top = std::max<int32_t>(image->view_print_top, 1);
            const int32_t bottom = std::min<int32_t>(image->view_print_bottom, text_rows_of(image));
            if (top <= bottom) {
                fill_pixel_rows(image, (top - 1) * cell_height, bottom * cell_height - 1, fill);
            }
            break;
        }
        default:  // nothing given, or the view
            clear_view(image, fill);
            break;
    }
    image->blend_off = blend_off;
}

// The last point goes to the centre of the view, expressed in the image's current
// coordinates (world units under a world window).
void move_last_point_to_view_centre(Image* image) {
    const int64_t centre_x = (int64_t(image->view_x2) - image->view_x1 + 1) / 2;
    const int64_t centre_y = (int64_t(image->view_y2) - image->view_y1 + 1) / 2;
    if (image->coordinate_mode == COORDS_WORLD) {
        image->last_x = float((static_cast<long double>(centre_x) - image->world_offset_x) /
                              image->world_scale_x);
        image->last_y = float((static_cast<long double>(centre_y) - image->world_offset_y) /
                              image->world_scale_y);
    } else {
        image->last_x = float(centre_x);
        image->last_y = float(centre_y);
    }
}

}  // namespace

void fill_blank_rows(Image* image, int32_t first_row, int32_t last_row, uint8_t attribute) {
    first_row = std::max(first_row, 1);
    last_row = std::min<int32_t>(last_row, image->height);
    if (image->pixels == nullptr || first_row > last_row) return;
    uint8_t* cells = image->pixels + size_t(first_row - 1) * image->width * 2;
    const size_t count = size_t(last_row - first_row + 1) * image->width;
    // One 16-bit value per cell, character first in memory.
    const uint8_t blank[2] = {BLANK_CHARACTER, attribute};
    uint16_t cell;
    std::memcpy(&cell, blank, sizeof cell);
    fill_shared(reinterpret_cast<uint16_t*>(cells), cell, count);
}

void clear_screen(int32_t method, uint32_t colour, uint32_t presence) {
    if (pending_error.load() != 0) return;
    Image* image = write_image();
    const bool true_colour = !image->is_text && image->bytes_per_pixel == 4;
    uint32_t fill = image->background_colour;
    if (presence & CLEAR_COLOUR_GIVEN) {
        if (colour > image->colour_mask && !true_colour) {
            raise_error(ILLEGAL_FUNCTION_CALL);
            return;
        }
        fill = colour;
    }
    int32_t how = CLEAR_DEFAULT;
    if (presence & CLEAR_METHOD_GIVEN) {
        if (method < CLEAR_WHOLE_IMAGE || method > CLEAR_TEXT_RANGE) {
            raise_error(ILLEGAL_FUNCTION_CALL);
            return;
        }
        how = method;
    }

    set_cursor_row(image, image->view_print_top);
    set_cursor_column(image, 1);
    image->draw_angle = 0.0;
    image->draw_scale = 1.0;

    if (image->is_text) {
        clear_text(image, how, fill);
        return;
    }
    if (image->pixels != nullptr) clear_graphics(image, how, fill);
    if (how != CLEAR_TEXT_RANGE) move_last_point_to_view_centre(image);
}

void fill_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    Image* image = write_image();
    if (image->is_text || image->pixels == nullptr) return;
    // Callers pass a rectangle inside the image; bounding it keeps a faulty one from leaving
    // the storage.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min<int32_t>(x2, image->width - 1);
    y2 = std::min<int32_t>(y2, image->height - 1);
    if (x1 > x2 || y1 > y2) return;
    const size_t count = size_t(x2 - x1) + 1;
    const size_t first = size_t(x1) + size_t(y1) * image->width;

    if (image->bytes_per_pixel == 1) {
        const uint8_t byte = uint8_t(colour & image->colour_mask);
        if (count == image->width) {  // whole rows lie back to back: one fill
            fill_shared(image->pixels + first, byte, count * (size_t(y2 - y1) + 1));
            return;
        }
        for (int32_t row = y1; row <= y2; ++row) {
            fill_shared(image->pixels + first + size_t(row - y1) * image->width, byte, count);
        }
        return;
    }
    if (image->bytes_per_pixel != 4) return;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(image->pixels);
    const uint32_t alpha = colour >> 24;
    if (alpha == 0 && !image->blend_off) return;
    const bool store = image->blend_off || alpha == 255;
    for (int32_t row = y1; row <= y2; ++row) {
        uint32_t* pixel = pixels + first + size_t(row - y1) * image->width;
        if (store) {
            fill_shared(pixel, colour, count);
        } else {
            for (size_t i = 0; i < count; ++i) {
                store_shared(pixel[i], blend_colour(colour, pixel[i]));
            }
        }
    }
}
