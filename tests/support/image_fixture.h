// A fresh image table with a screen page 0 of a chosen kind, for tests of images and of the
// graphics primitives. The page is made the way a screen-mode change makes it: created,
// marked SCREEN_PAGE, entered as page 0 and given all three roles.
#pragma once

#include <gtest/gtest.h>

#include "core/errors.h"
#include "screen/coordinates.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/palette.h"
#include "support/message_boxes.h"

inline void start_image_test() {
    use_scripted_boxes();
    pending_error = 0;
    event_pending = 0;
    init_image_table();
    fill_font_tables();
    copy_builtin_palettes();
}

// Page 0 of the given kind and size with every role; returns its record.
inline Image* make_screen(int32_t mode, int32_t width, int32_t height) {
    int32_t slot = create_image(width, height, mode);
    EXPECT_NE(slot, 0);
    image_at(slot)->flags |= SCREEN_PAGE;
    pages[0] = slot;
    set_display_slot(slot);
    set_write_slot(slot);
    set_read_slot(slot);
    return image_at(slot);
}

// The 640 x 480, 16-colour screen of the flyby program.
inline Image* make_mode12_screen() {
    return make_screen(12, 640, 480);
}

// Puts the image in view coordinates: the view rectangle (x1, y1)-(x2, y2) with its origin.
inline void use_view(Image* image, int x1, int y1, int x2, int y2, int origin_x, int origin_y) {
    image->view_x1 = x1;
    image->view_y1 = y1;
    image->view_x2 = x2;
    image->view_y2 = y2;
    image->view_origin_x = origin_x;
    image->view_origin_y = origin_y;
    image->coordinate_mode = COORDS_VIEW;
}

inline uint8_t byte_at(const Image* image, int32_t column, int32_t row) {
    return image->pixels[column + row * image->width];
}

inline uint32_t colour_at(const Image* image, int32_t column, int32_t row) {
    return reinterpret_cast<const uint32_t*>(image->pixels)[column + row * image->width];
}

// Number of bytes of the image's storage that differ from zero.
inline size_t nonzero_bytes(const Image* image) {
    size_t count = 0;
    size_t bytes = size_t(image->width) * image->height * image->bytes_per_pixel;
    for (size_t i = 0; i < bytes; ++i) count += image->pixels[i] != 0;
    return count;
}
