// Stored page records: which may replace a page's record, and the replacement.
#include <algorithm>

#include "core/errors.h"
#include "files/file_io.h"
#include "files/hand_off.h"
#include "screen/coordinates.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/image_record.h"

namespace {

// Flags that describe the page's own storage and its place among the screen pages.
constexpr uint32_t STORAGE_FLAGS = OWNS_PALETTE | SCREEN_PAGE | OWNS_PIXELS;

bool same_kind_and_size(const Image& stored, const Image& page) {
    return stored.compatible_mode == page.compatible_mode && stored.is_text == page.is_text &&
           stored.bytes_per_pixel == page.bytes_per_pixel &&
           stored.bits_per_pixel == page.bits_per_pixel && stored.colour_mask == page.colour_mask &&
           stored.width == page.width && stored.height == page.height;
}

// Built-in handles are the ones below the loaded fonts with a cell size in the tables.
bool usable_font(const Image& stored) {
    const int32_t font = stored.font;
    if (font < 0 || font > LAST_STORED_FONT) return false;
    if (font_cell_width(font) <= 0 || font_cell_height(font) <= 0) return false;
    return !stored.is_text || (font_flags[font] & FONT_TEXT_CAPABLE) != 0;
}

}  // namespace

bool stored_record_fits(const Image& stored, const Image& page) {
    if (!same_kind_and_size(stored, page) || !usable_font(stored)) return false;
    // An image narrower or lower than one cell has no column or no row; the runtime still
    // gives it column 1, row 1 and the rows 1 to 1, and printing there stays inside the
    // image (glyphs are cut to it, the empty range never scrolls). So the grid counts at
    // least one column and one row, which admits exactly that state and nothing beyond.
    const int32_t columns = std::max<int32_t>(
        stored.is_text ? stored.width : stored.width / font_cell_width(stored.font), 1);
    const int32_t rows = std::max<int32_t>(
        stored.is_text ? stored.height : stored.height / font_cell_height(stored.font), 1);
    const bool cursor_in_grid = stored.cursor_column >= 1 && stored.cursor_column <= columns &&
                                stored.cursor_row >= 1 && stored.cursor_row <= rows;
    const bool range_in_rows = stored.view_print_top >= 1 &&
                               stored.view_print_top <= stored.view_print_bottom &&
                               stored.view_print_bottom <= rows;
    const bool view_in_image = stored.view_x1 >= 0 && stored.view_x1 <= stored.view_x2 &&
                               stored.view_x2 < int32_t(stored.width) && stored.view_y1 >= 0 &&
                               stored.view_y1 <= stored.view_y2 &&
                               stored.view_y2 < int32_t(stored.height);
    return cursor_in_grid && range_in_rows && view_in_image &&
           stored.coordinate_mode <= COORDS_WORLD;
}

void take_stored_record(Image* page, const uint8_t* record) {
    Image stored;
    image_from_record(record, stored);
    if (stored.font > LAST_STORED_FONT) stored.font = page->font;
    if (!stored_record_fits(stored, *page)) {
        raise_error(ERROR_PATH_FILE_ACCESS);
        return;
    }
    // References and bookkeeping of another process mean nothing here: the page keeps its
    // storage, its palette, its lock, its slot's use mark and the flags that say what it owns.
    stored.lock_record = page->lock_record;
    stored.lock_serial = page->lock_serial;
    stored.in_use = page->in_use;
    stored.pixels = page->pixels;
    stored.palette = page->palette;
    stored.flags = (stored.flags & ~STORAGE_FLAGS) | (page->flags & STORAGE_FLAGS);
    *page = stored;
}
