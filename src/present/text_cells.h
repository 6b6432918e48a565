// Drawing the character cells of a text screen into a 32-bit frame.
//
// How a cell looks is summed up in one 64-bit word (its look): character, attribute, whether
// blinking was in force and the character hidden by the blink, and the cursor rows drawn over
// it. Two cells with the same look and the same palette and font have the same pixels, so the
// producer redraws a cell only when its look changes.
#pragma once

#include <cstdint>

struct CursorRows {
    int32_t first;
    int32_t count;  // 0 = no cursor
};

// The pixel rows a cursor with start line s and end line e fills in a cell ch pixels high.
CursorRows cursor_rows(int32_t start_line, int32_t end_line, int32_t cell_height);

constexpr uint64_t LOOK_HIDDEN = 1u << 16;         // blinking character in its off phase
constexpr uint64_t LOOK_BLINK_ENABLED = 1u << 17;  // background limited to colours 0-7
constexpr uint64_t LOOK_WITH_CURSOR = 1u << 18;

uint64_t make_cell_look(uint8_t character, uint8_t attribute, bool blink_enabled,
                        int32_t blink_phase, CursorRows cursor);

// A text frame's cell grid: font handle, cell size, and the frame it draws into.
struct TextGrid {
    int32_t font;
    int32_t cell_width;
    int32_t cell_height;
    uint32_t* frame;
    int32_t frame_width;  // pixels per frame row
};

// True for the built-in handles whose glyphs are drawn twice as wide.
bool is_double_width_font(int32_t font);
// The first glyph row of a character for a built-in handle (8 bytes per row), or nullptr for a
// handle without built-in glyphs.
const uint8_t* builtin_glyph(int32_t font, uint8_t character);

// Draws the cell at (column, row), 0-based, with the given look and palette.
void draw_text_cell(const TextGrid& grid, int32_t column, int32_t row, uint64_t look,
                    const uint32_t* palette);
