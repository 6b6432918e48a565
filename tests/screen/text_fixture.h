// Screens, strings and glyph checks for the text output and clearing tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "core/display_words.h"
#include "core/memory.h"
#include "core/start_words.h"
#include "screen/font.h"
#include "screen/font_data.h"
#include "screen/image.h"
#include "screen/screen_mode.h"
#include "screen/text_output.h"
#include "support/image_fixture.h"
#include "values/rt_string.h"

// Fresh tables and the start-up screen (80 x 25 text), as the runtime starts.
inline Image* start_text_screen() {
    start_image_test();
    copy_builtin_glyphs();
    clear_conventional_memory();
    reset_screen_mode_state();
    reset_display_words();
    runtime_loop_started = 0;
    set_screen_mode(0, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    return write_image();
}

inline Image* select_screen_mode(int32_t mode) {
    set_screen_mode(mode, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    return write_image();
}

// Makes an image of the slot the write, read and display image.
inline Image* use_image(int32_t slot) {
    EXPECT_NE(slot, 0);
    set_write_slot(slot);
    set_read_slot(slot);
    set_display_slot(slot);
    return image_at(slot);
}

// An RtString over the bytes of a literal; print_string only reads data and length.
inline RtString text_of(std::string_view bytes) {
    RtString s{};
    s.data = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
    s.length = int32_t(bytes.size());
    return s;
}

inline void print(std::string_view bytes, bool newline) {
    RtString s = text_of(bytes);
    print_string(&s, newline);
}

// A program's print statement: prepare, the text without newline, the empty text with one.
inline void print_statement(std::string_view bytes) {
    RtString s = text_of(bytes);
    RtString empty = text_of("");
    prepare_print(&s);
    print_string(&s, false);
    print_string(&empty, true);
}

inline void put_cursor(Image* image, int32_t column, int32_t row) {
    image->cursor_column = int16_t(column);
    image->cursor_row = int16_t(row);
}

inline size_t storage_bytes(const Image* image) {
    return size_t(image->width) * image->height * image->bytes_per_pixel;
}

// Pixel row y of a palette image filled with (y % 15) + 1, never 0.
inline void fill_rows_with_pattern(Image* image) {
    for (int y = 0; y < image->height; ++y) {
        std::memset(image->pixels + size_t(y) * image->width, (y % 15) + 1, image->width);
    }
}

// Whether the cell shows the character in the image's colours: the cell byte and attribute
// of a text image, or the 8 x 16 glyph in print mode 3 on a palette image.
inline ::testing::AssertionResult shows(const Image* image, int column, int row, uint8_t code) {
    if (image->is_text) {
        const uint8_t* cell = image->pixels + (size_t(row - 1) * image->width + (column - 1)) * 2;
        const uint8_t attribute =
            text_attribute(image->foreground_colour, image->background_colour);
        if (cell[0] == code && cell[1] == attribute) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "cell (" << column << ", " << row << ") holds "
                                             << int(cell[0]) << "/" << int(cell[1]);
    }
    const uint8_t* glyph = &BUILTIN_GLYPHS_8X16[size_t(code) * GLYPH_8X16_BYTES];
    const int x0 = (column - 1) * 8;
    const int y0 = (row - 1) * 16;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 8; ++c) {
            const uint32_t want =
                glyph[r * 8 + c] ? image->foreground_colour & 15 : image->background_colour & 15;
            if (byte_at(image, x0 + c, y0 + r) != want) {
                return ::testing::AssertionFailure()
                       << "character " << int(code) << " at (" << column << ", " << row
                       << "): pixel (" << x0 + c << ", " << y0 + r << ") is "
                       << int(byte_at(image, x0 + c, y0 + r));
            }
        }
    }
    return ::testing::AssertionSuccess();
}
