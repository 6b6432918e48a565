// Fonts: the font handles and their tables, giving an image a font, the font queries, and
// drawing one character at the text cursor.
//
// Built-in handles: 8 (8 x 8 cells), 14 (8 x 14, rows 1-14 of the 8 x 16 glyphs), 16 (8 x 16),
// and 9, 15, 17, the same glyphs with every pixel two pixels wide. Handles 32-48 are kept for
// fonts loaded from files, which this program never loads. A text image stores character and
// attribute and leaves drawing to frame production; a graphics image receives the glyph's
// pixels when the character is drawn.
#pragma once

#include <cstdint>

#include "screen/font_data.h"

struct Image;
struct LoadedFont;  // a font loaded from a file; never present in this program

// The four font tables, indexed by handle.
constexpr int32_t FONT_TABLE_SIZE = 49;
constexpr int32_t FIRST_LOADED_FONT = 32;
constexpr int32_t LAST_LOADED_FONT = 48;
extern LoadedFont* font_records[FONT_TABLE_SIZE];
extern int32_t font_heights[FONT_TABLE_SIZE];
extern int32_t font_widths[FONT_TABLE_SIZE];  // 0 = no fixed width
extern uint32_t font_flags[FONT_TABLE_SIZE];

// Font flags.
constexpr uint32_t FONT_TEXT_CAPABLE = 16;  // may be used on a text image
constexpr uint32_t FONT_WIDE_CODES = 32;    // characters are 32-bit codes rather than bytes

// Working glyph tables (see font_data.h for the layout).
extern uint8_t font_glyphs_8x8[GLYPHS_8X8_SIZE];
extern uint8_t font_glyphs_8x16[GLYPHS_8X16_SIZE];

// Start-up: the table entries of the six built-in handles.
void fill_font_tables();
// Start-up: the built-in glyph data into the working tables.
void copy_builtin_glyphs();

// Cell width and height of a handle; 0 for a handle outside the tables.
// Inline: text output asks for them for every character it prints.
inline int32_t font_cell_width(int32_t font) {
    return font >= 0 && font < FONT_TABLE_SIZE ? font_widths[font] : 0;
}
inline int32_t font_cell_height(int32_t font) {
    return font >= 0 && font < FONT_TABLE_SIZE ? font_heights[font] : 0;
}

// The attribute byte of a text cell: colours 16-31 set the blink bit.
uint8_t text_attribute(uint32_t foreground, uint32_t background);

// Sets the font, the cursor to (1, 1) and the scrolling range to rows 1 to text rows - 1.
void apply_font(Image* image, int32_t font);

// Gives the write image, or the given page or image, a font. For the text screen all pages
// change together and keep their cursors.
void set_font(int32_t font, int32_t page_or_handle, bool target_given);

// Cell width or height of a given font (8, 14, 16 or a loaded one), or of the write image's.
int32_t font_width(int32_t font, bool font_given);
int32_t font_height(int32_t font, bool font_given);

// The advance in pixels of a character in the write image's font.
int32_t character_width(uint32_t code);

// Draws one character at the write image's text cursor; the cursor stays where it is.
void draw_character(uint32_t code);
