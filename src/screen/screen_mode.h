// Screen modes: the kind, size and pages of the screen, the active page (written) and the
// visual page (shown), and the size of the text grid.
//
// The screen is a set of screen pages of one kind and size. Selecting a mode rebuilds the
// screen from scratch; selecting the mode the screen already has changes nothing. Text pages
// and mode 13's page live in fixed stores of the emulated conventional memory; all other pages
// own their storage. A rebuild changes the display image's geometry, so it holds off frame
// production through the screen change handshake once the runtime loop runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory.h"

struct Image;

// Presence bits of set_screen_mode.
constexpr uint32_t SCREEN_MODE_GIVEN = 1;
constexpr uint32_t SCREEN_ACTIVE_PAGE_GIVEN = 4;
constexpr uint32_t SCREEN_VISUAL_PAGE_GIVEN = 8;

// Presence bits of set_text_size.
constexpr uint32_t TEXT_COLUMNS_GIVEN = 1;
constexpr uint32_t TEXT_ROWS_GIVEN = 2;

// The fixed screen stores: mode 13's page 0, and the text pages that fit, one after another.
constexpr size_t SCREEN_MODE13_OFFSET = 0xA0000;
constexpr size_t SCREEN_MODE13_SIZE = 64000;
constexpr size_t SCREEN_TEXT_OFFSET = 0xB8000;
constexpr size_t SCREEN_TEXT_SIZE = 65536;
static_assert(SCREEN_TEXT_OFFSET + SCREEN_TEXT_SIZE <= CONVENTIONAL_MEMORY_SIZE);

inline uint8_t* screen_mode13_buffer() {
    return conventional_memory + SCREEN_MODE13_OFFSET;
}
inline uint8_t* screen_text_buffer() {
    return conventional_memory + SCREEN_TEXT_OFFSET;
}

// Mode 0 creates this many pages at once.
constexpr int32_t TEXT_PAGE_COUNT = 8;

// A pending request for the next text-mode build; each word is NO_TEXT_SIZE_REQUEST when
// nothing is requested. set_text_size sets them, the text-mode build consumes them.
constexpr int32_t NO_TEXT_SIZE_REQUEST = -1;
extern int32_t requested_text_columns;
extern int32_t requested_text_rows;
extern int32_t requested_text_font;

// The page most recently made the active page; 0 after every rebuild.
extern int32_t last_active_page;

// Selects the mode (0-2, 7-13, or a negative image handle whose image becomes page 0), the
// active page and the visual page. The two unnamed values are accepted and ignored. Giving an
// active page without a visual page shows it as well.
void set_screen_mode(int32_t mode, int32_t, int32_t active_page, int32_t visual_page, int32_t,
                     uint32_t presence);

// Changes the number of text columns and rows of the screen (target 0, the write image):
// resizes a 32-bit or 256-colour image, gives a graphics screen a fitting built-in font, or
// rebuilds the text screen at the new size.
void set_text_size(int32_t target, int32_t columns, int32_t rows, uint32_t presence);

// Requests and last_active_page back to their start values (start-up and tests).
void reset_screen_mode_state();

// Shared by the screen-mode and text-size code.

// Whether a geometry change asks the producer for the handshake: only once the runtime loop
// runs (before that nobody would grant it) and while frames are produced.
bool screen_handshake_wanted();
// Rows of text an image holds in its font: height for a text image, height / cell height
// otherwise.
int32_t text_rows_of(const Image* image);
// Destroys every screen page except page 0; a role held by a destroyed page moves to page 0.
void release_pages_except_page0();
// Destroys the screen's pages (an adopted page 0 lives on as an off-screen image) and builds
// the pages of the given mode, page 0 taking all three roles. Takes no handshake itself.
void rebuild_screen(int32_t mode);
