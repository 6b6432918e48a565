// Drawing a character pixel by pixel, as the glyph drawing is specified: the reference the
// row-at-a-time drawing is compared with. Works on a copy of a palette image's pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/font.h"
#include "screen/font_data.h"
#include "screen/image.h"

// The glyph rows a built-in handle uses, or nullptr.
inline const uint8_t* reference_glyph(int32_t font, uint32_t code) {
    code &= 255;
    if (font == 8 || font == 9) return &font_glyphs_8x8[code * GLYPH_8X8_BYTES];
    if (font == 14 || font == 15) return &font_glyphs_8x16[code * GLYPH_8X16_BYTES + GLYPH_WIDTH];
    if (font == 16 || font == 17) return &font_glyphs_8x16[code * GLYPH_8X16_BYTES];
    return nullptr;
}

// The character `code` at the image's cursor, drawn into `pixels` (the image's bytes) in its
// print mode, each glyph pixel `cell width / 8` pixels wide; pixels outside the image are
// skipped, as put_pixel skips them.
inline void reference_draw_character(const Image* image, std::vector<uint8_t>& pixels,
                                     uint32_t code) {
    const int32_t font = image->font;
    const uint8_t* glyph = reference_glyph(font, code);
    if (glyph == nullptr) return;
    const int32_t cell_width = font_widths[font];
    const int32_t cell_height = font_heights[font];
    const int32_t x0 = (image->cursor_column - 1) * cell_width;
    const int32_t y0 = (image->cursor_row - 1) * cell_height;
    const int32_t repeat = cell_width / GLYPH_WIDTH;
    const uint8_t mode = image->print_mode;
    if (mode < 1 || mode > 3) return;
    for (int32_t r = 0; r < cell_height; ++r) {
        for (int32_t c = 0; c < GLYPH_WIDTH; ++c) {
            const bool ink = glyph[r * GLYPH_WIDTH + c] != 0;
            if (ink && mode == PRINT_ONLY_BACKGROUND) continue;
            if (!ink && mode == PRINT_KEEP_BACKGROUND) continue;
            const uint32_t colour = ink ? image->foreground_colour : image->background_colour;
            for (int32_t k = 0; k < repeat; ++k) {
                const int32_t x = x0 + c * repeat + k, y = y0 + r;
                if (x < 0 || y < 0 || x >= image->width || y >= image->height) continue;
                pixels[size_t(y) * image->width + x] = uint8_t(colour & image->colour_mask);
            }
        }
    }
}
