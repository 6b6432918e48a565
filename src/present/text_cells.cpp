/*
 * Turns cursor lines into pixel rows, packs each cell's character, attribute, blink state and
 * cursor rows into one look word, and draws a cell from that word with the built-in glyphs.
 * draw_text_cell reads only the look word, the palette and the grid, so the bit layout
 * make_cell_look writes must match the one draw_text_cell reads back.
 */
#include "present/text_cells.h"

#include "screen/font.h"

namespace {

// Rows first to last, with last clipped to the cell; a first row outside the cell gives no cursor.
// With ch = 8, (2, 15) gives rows 2-7, that is {2, 6}.
CursorRows rows_from(int32_t first, int32_t last, int32_t cell_height) {
    if (first >= cell_height || first < 0) return {0, 0};
    if (last >= cell_height) last = cell_height - 1;
    return {first, last - first + 1};
}

// Count rows ending at last, cut off at row 0: (14, 3) gives rows 12-14.
CursorRows rows_ending_at(int32_t last, int32_t count) {
    int32_t first = last - count + 1;
    if (first < 0) first = 0;
    if (last < first) return {0, 0};
    return {first, last - first + 1};
}

}  // namespace

CursorRows cursor_rows(int32_t s, int32_t e, int32_t ch) {
    if (ch <= 0) return {0, 0};
    // b is the bottom cursor row: 14 in a 16-row cell, else the cell's last row.
    const int32_t b = ch == 16 ? 14 : ch - 1;
    if (e == 0) return s == 0 ? rows_from(0, 0, ch) : CursorRows{0, 0};
    // An end above the start fills from the end line to the bottom: s = 5, e = 2, ch = 16 gives
    // rows 2-15.
    if (e < s) return rows_from(e, ch - 1, ch);
    if (s == e) return s < 4 ? rows_from(s, s, ch) : rows_from(b, b, ch);
    if (s <= 1) return e <= 3 ? rows_from(s, e, ch) : rows_from(s, ch - 1, ch);
    if (s == 2) {
        if (e == 3) return rows_from(2, 3, ch);
        if (e == 4) return rows_ending_at(b, 3);
        return rows_from(2, ch - 1, ch);
    }
    // Here s is 3 or more, and short cursors sit at b: with ch = 16, s = 6, e = 7 gives rows
    // 13-14.
    if (e == s + 1) return rows_ending_at(b, 2);
    if (e == s + 2) return rows_ending_at(b, 3);
    // Any other shape fills the lower half: ch = 16 gives rows 8-15.
    return rows_ending_at(ch - 1, ch / 2);
}

uint64_t make_cell_look(uint8_t character, uint8_t attribute, bool blink_enabled,
                        int32_t blink_phase, CursorRows cursor) {
    // Bits 0-7 hold the character, 8-15 the attribute, 16-18 the flags, 32-47 the first cursor row
    // and 48-63 its count.
    uint64_t look = uint64_t(character) | uint64_t(attribute) << 8;
    if (blink_enabled) {
        look |= LOOK_BLINK_ENABLED;
        if ((attribute & 0x80) != 0 && blink_phase == 1) look |= LOOK_HIDDEN;
    }
    if (cursor.count > 0) {
        look |= LOOK_WITH_CURSOR | uint64_t(uint16_t(cursor.first)) << 32 |
                uint64_t(uint16_t(cursor.count)) << 48;
    }
    return look;
}

bool is_double_width_font(int32_t font) {
    return font == 9 || font == 15 || font == 17;
}

const uint8_t* builtin_glyph(int32_t font, uint8_t character) {
    switch (font) {
        case 8:
        case 9:
            return &font_glyphs_8x8[character * GLYPH_8X8_BYTES];
        case 14:
        case 15:
            // The 8 x 14 font shows rows 1-14 of the 8 x 16 glyphs.
            return &font_glyphs_8x16[character * GLYPH_8X16_BYTES + GLYPH_WIDTH];
        case 16:
        case 17:
            return &font_glyphs_8x16[character * GLYPH_8X16_BYTES];
        default:
            return nullptr;
    }
}

void draw_text_cell(const TextGrid& grid, int32_t column, int32_t row, uint64_t look,
                    const uint32_t* palette) {
    const uint8_t character = uint8_t(look);
    const uint8_t attribute = uint8_t(look >> 8);
    const uint32_t foreground_index = attribute & 15;
    // With blinking on, attribute bit 7 means blink, so only three bits pick the background.
    const uint32_t background_index =
        (look & LOOK_BLINK_ENABLED) ? (attribute >> 4) & 7 : attribute >> 4;
    const uint32_t background = palette[background_index];
    const uint32_t foreground = (look & LOOK_HIDDEN) ? background : palette[foreground_index];
    const uint8_t* glyph = builtin_glyph(grid.font, character);
    const int32_t cw = grid.cell_width;
    const int32_t ch = grid.cell_height;
    const bool wide = is_double_width_font(grid.font);
    uint32_t* top = grid.frame + size_t(row) * ch * grid.frame_width + size_t(column) * cw;

    for (int32_t y = 0; y < ch; ++y) {
        uint32_t* out = top + size_t(y) * grid.frame_width;
        if (glyph == nullptr) {
            for (int32_t x = 0; x < cw; ++x) out[x] = background;
            continue;
        }
        const uint8_t* bits = glyph + size_t(y) * GLYPH_WIDTH;
        if (wide) {
            // Each glyph column covers two pixels.
            for (int32_t x = 0; x < cw; ++x) out[x] = bits[(x >> 1) & 7] ? foreground : background;
        } else if (cw == GLYPH_WIDTH) {
            for (int32_t x = 0; x < GLYPH_WIDTH; ++x) out[x] = bits[x] ? foreground : background;
        } else {
            for (int32_t x = 0; x < cw; ++x) out[x] = bits[x & 7] ? foreground : background;
        }
    }

    if (look & LOOK_WITH_CURSOR) {
        const int32_t first = int32_t((look >> 32) & 0xFFFF);
        const int32_t count = int32_t((look >> 48) & 0xFFFF);
        // The cursor keeps the foreground colour even when the blink hides the character.
        const uint32_t colour = palette[foreground_index];
        for (int32_t y = first; y < first + count && y < ch; ++y) {
            uint32_t* out = top + size_t(y) * grid.frame_width;
            for (int32_t x = 0; x < cw; ++x) out[x] = colour;
        }
    }
}
