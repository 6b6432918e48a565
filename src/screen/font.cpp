#include "screen/font.h"

#include <cstring>

#include "core/display_words.h"
#include "core/errors.h"
#include "platform/shared_bytes.h"
#include "screen/glyph_rows.h"
#include "screen/image.h"
#include "screen/pixels.h"

namespace {

constexpr int32_t ILLEGAL_FUNCTION_CALL = 5;
constexpr int32_t INVALID_HANDLE = 258;

struct BuiltinFont {
    int32_t handle;
    int32_t width;
    int32_t height;
};
constexpr BuiltinFont BUILTIN_FONTS[] = {
    {8, 8, 8}, {14, 8, 14}, {16, 8, 16}, {9, 16, 8}, {15, 16, 14}, {17, 16, 16},
};

bool is_loaded_font(int32_t font) {
    return font >= FIRST_LOADED_FONT && font <= LAST_LOADED_FONT && font_records[font] != nullptr;
}

bool in_table(int32_t font) {
    return font >= 0 && font < FONT_TABLE_SIZE;
}

// The glyph rows a built-in handle draws, or nullptr for a font without built-in glyphs.
// Double-width handles use the glyphs of their single-width partner.
const uint8_t* glyph_of(int32_t font, uint32_t code) {
    if (code >= uint32_t(GLYPH_COUNT)) return nullptr;
    switch (font) {
        case 8:
        case 9:
            return &font_glyphs_8x8[code * GLYPH_8X8_BYTES];
        case 14:
        case 15:
            return &font_glyphs_8x16[code * GLYPH_8X16_BYTES + GLYPH_WIDTH];  // from row 1
        case 16:
        case 17:
            return &font_glyphs_8x16[code * GLYPH_8X16_BYTES];
        default:
            return nullptr;
    }
}

void draw_text_cell(Image* image, uint32_t code) {
    const size_t cell =
        size_t(image->cursor_row - 1) * image->width + size_t(image->cursor_column - 1);
    // Frame production may be reading the cell: both bytes are stored atomically.
    store_shared(image->pixels[cell * 2], uint8_t(code & 255));
    store_shared(image->pixels[cell * 2 + 1],
                 text_attribute(image->foreground_colour, image->background_colour));
}

// Every screen page gets the font; cursors and scrolling ranges stay, since a text page's
// grid does not depend on its font. The pages' cell size is the display image's geometry, so
// frame production is held off while it changes. A grant can only come from a running runtime
// loop, so a handshake that was taken is always set idle again.
void set_text_screen_font(int32_t font) {
    const bool taken = begin_geometry_change(auto_display.load() != 0);
    for (int32_t page = 0; page < page_count; ++page) {
        if (pages[page] != 0) image_at(pages[page])->font = font;
    }
    end_geometry_change(taken);
}

}  // namespace

LoadedFont* font_records[FONT_TABLE_SIZE];
int32_t font_heights[FONT_TABLE_SIZE];
int32_t font_widths[FONT_TABLE_SIZE];
uint32_t font_flags[FONT_TABLE_SIZE];

uint8_t font_glyphs_8x8[GLYPHS_8X8_SIZE];
uint8_t font_glyphs_8x16[GLYPHS_8X16_SIZE];

void fill_font_tables() {
    for (const BuiltinFont& f : BUILTIN_FONTS) {
        font_records[f.handle] = nullptr;
        font_widths[f.handle] = f.width;
        font_heights[f.handle] = f.height;
        font_flags[f.handle] = FONT_TEXT_CAPABLE;
    }
}

void copy_builtin_glyphs() {
    std::memcpy(font_glyphs_8x8, BUILTIN_GLYPHS_8X8.data(), sizeof font_glyphs_8x8);
    std::memcpy(font_glyphs_8x16, BUILTIN_GLYPHS_8X16.data(), sizeof font_glyphs_8x16);
}

uint8_t text_attribute(uint32_t foreground, uint32_t background) {
    return uint8_t((foreground & 15) + background * 16 + (foreground & 16) * 8);
}

void apply_font(Image* image, int32_t font) {
    image->font = font;
    set_cursor_column(image, 1);
    set_cursor_row(image, 1);
    image->view_print_top = 1;
    int32_t rows = image->height;
    if (!image->is_text) {
        const int32_t cell = font_cell_height(font);
        if (cell > 0) rows = image->height / cell;
    }
    image->view_print_bottom = int16_t(rows - 1 < 1 ? 1 : rows - 1);
}

void set_font(int32_t font, int32_t page_or_handle, bool target_given) {
    if (pending_error.load() != 0) return;
    const bool builtin =
        font == 8 || font == 9 || font == 14 || font == 15 || font == 16 || font == 17;
    if (!builtin && !is_loaded_font(font)) {
        raise_error(INVALID_HANDLE);
        return;
    }
    const int32_t slot = target_given ? resolve_image(page_or_handle) : write_slot;
    if (slot == 0) return;  // 258 raised
    Image* image = image_at(slot);
    if (image->is_text && (font_flags[font] & FONT_TEXT_CAPABLE) == 0) {
        raise_error(ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (image->is_text && (image->flags & SCREEN_PAGE) != 0) {
        set_text_screen_font(font);
    } else {
        apply_font(image, font);
    }
}

namespace {

int32_t font_query(int32_t font, bool font_given, const int32_t* table) {
    if (pending_error.load() != 0) return 0;
    if (!font_given) {
        font = write_image()->font;
        return in_table(font) ? table[font] : 0;
    }
    // Only the single-width handles can be asked about; the double-width ones are a way of
    // showing a text screen, not fonts of their own.
    if (font != 8 && font != 14 && font != 16 && !is_loaded_font(font)) {
        raise_error(INVALID_HANDLE);
        return 0;
    }
    return table[font];
}

}  // namespace

int32_t font_width(int32_t font, bool font_given) {
    return font_query(font, font_given, font_widths);
}

int32_t font_height(int32_t font, bool font_given) {
    return font_query(font, font_given, font_heights);
}

// Loaded fonts, the only ones without a fixed width, never exist in this program, so the cell
// width is every character's advance.
int32_t character_width(uint32_t code) {
    return font_cell_width(write_image()->font);
}

void draw_character(uint32_t code) {
    Image* image = write_image();
    if (image->is_text) {
        draw_text_cell(image, code);
        return;
    }
    const int32_t font = image->font;
    const int32_t cell_width = font_cell_width(font);
    const int32_t cell_height = font_cell_height(font);
    const int32_t x0 =
        cell_width != 0 ? (image->cursor_column - 1) * cell_width : image->cursor_column - 1;
    const int32_t y0 = (image->cursor_row - 1) * cell_height;
    if (!in_table(font) || (font_flags[font] & FONT_WIDE_CODES) == 0) code &= 255;
    const uint8_t* glyph = glyph_of(font, code);
    if (glyph == nullptr) return;

    const uint8_t mode = image->print_mode;
    if (mode != PRINT_KEEP_BACKGROUND && mode != PRINT_ONLY_BACKGROUND &&
        mode != PRINT_FILL_BACKGROUND) {
        return;
    }
    const uint32_t foreground = image->foreground_colour;
    const uint32_t background = image->background_colour;
    // Single-width glyphs on a palette image go a whole row at a time; the pixel-by-pixel
    // loop below draws everything else.
    if (cell_width == GLYPH_WIDTH && draw_glyph_rows(image, glyph, cell_height, x0, y0)) return;
    const int32_t repeat = cell_width / GLYPH_WIDTH;  // 2 for the double-width handles
    for (int32_t r = 0; r < cell_height; ++r) {
        const uint8_t* row = glyph + r * GLYPH_WIDTH;
        for (int32_t c = 0; c < GLYPH_WIDTH; ++c) {
            const bool ink = row[c] != 0;
            if (ink ? mode == PRINT_ONLY_BACKGROUND : mode == PRINT_KEEP_BACKGROUND) continue;
            const uint32_t colour = ink ? foreground : background;
            for (int32_t k = 0; k < repeat; ++k) put_pixel(x0 + c * repeat + k, y0 + r, colour);
        }
    }
}
