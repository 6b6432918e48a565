// Building the pages of a screen mode.
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/screen_mode.h"

namespace {

// A page that cannot be built leaves no screen to draw on or to show.
constexpr int32_t CRITICAL_OUT_OF_MEMORY = 257;

struct TextGrid {
    int32_t columns;
    int32_t rows;
};

struct TextLayout {
    int32_t columns;
    int32_t rows;
    int32_t font;
};

// Graphics modes: page 0's size, and the grid from which the mode keeps the small font.
struct GraphicsMode {
    int32_t mode;
    int32_t width;
    int32_t height;
    TextGrid small_font_grid;  // {0, 0}: the mode always starts with its default font
};
constexpr GraphicsMode GRAPHICS_MODES[] = {
    {1, 320, 200, {0, 0}},    {2, 640, 200, {0, 0}},    {7, 320, 200, {0, 0}},
    {8, 640, 200, {0, 0}},    {9, 640, 350, {80, 43}},  {10, 640, 350, {80, 43}},
    {11, 640, 480, {80, 60}}, {12, 640, 480, {80, 60}},
};
constexpr int32_t SMALL_FONT = 8;
constexpr uint8_t BLANK_CHARACTER = 32;
constexpr uint8_t BLANK_ATTRIBUTE = 7;

bool operator==(TextGrid a, TextGrid b) {
    return a.columns == b.columns && a.rows == b.rows;
}

// The text grid of a screen's page 0 in its font; 0 x 0 when there is no screen yet.
TextGrid grid_of(int32_t slot) {
    if (slot == 0) return {0, 0};
    const Image* image = image_at(slot);
    if (image->is_text) return {image->width, image->height};
    int32_t cell_width = font_cell_width(image->font);
    int32_t cell_height = font_cell_height(image->font);
    if (cell_width == 0) cell_width = 1;  // a font without fixed width
    if (cell_height == 0) cell_height = 1;
    return {image->width / cell_width, image->height / cell_height};
}

void grow_page_table(int32_t entries) {
    if (page_count >= entries) return;
    auto* grown = static_cast<int32_t*>(std::realloc(pages, size_t(entries) * sizeof(int32_t)));
    if (grown == nullptr) {
        raise_error(CRITICAL_OUT_OF_MEMORY);  // ends the process
        return;
    }
    std::memset(grown + page_count, 0, size_t(entries - page_count) * sizeof(int32_t));
    pages = grown;
    page_count = entries;
}

void release_screen_pages() {
    for (int32_t page = 1; page < page_count; ++page) {
        if (pages[page] != 0) destroy_image(pages[page]);
        pages[page] = 0;
    }
    if (pages[0] != 0) {
        if (page0_adopted) {
            image_at(pages[0])->flags &= ~SCREEN_PAGE;  // lives on as an off-screen image
        } else {
            destroy_image(pages[0]);
        }
    }
    page0_adopted = 0;
    page_count = 1;
    pages[0] = 0;
}

void require_page(int32_t slot) {
    if (slot == 0) raise_error(CRITICAL_OUT_OF_MEMORY);  // ends the process
}

int32_t text_font_for_rows(int32_t rows) {
    if (rows == 43) return 14;
    if (rows == 50) return 8;
    return 16;
}

// Columns, rows and font of a text build: a pending request, else the previous grid where a
// text screen of that grid exists, else 80 x 25. The request is used up.
TextLayout choose_text_layout(TextGrid previous) {
    TextLayout layout{80, 25, 16};
    if (requested_text_columns != NO_TEXT_SIZE_REQUEST &&
        requested_text_rows != NO_TEXT_SIZE_REQUEST &&
        requested_text_font != NO_TEXT_SIZE_REQUEST) {
        layout = {requested_text_columns, requested_text_rows, requested_text_font};
    } else if (requested_text_columns != NO_TEXT_SIZE_REQUEST) {
        layout.columns = requested_text_columns;
        if (previous.rows == 43 || previous.rows == 50) layout.rows = previous.rows;
        layout.font = text_font_for_rows(layout.rows);
        if (layout.columns == 40) layout.font += 1;
    } else if (requested_text_rows != NO_TEXT_SIZE_REQUEST) {
        layout.rows = requested_text_rows;
        layout.font = text_font_for_rows(layout.rows);
        if (previous.columns == 40) {
            layout.columns = 40;
            layout.font += 1;
        }
    } else if (previous == TextGrid{80, 50} || previous == TextGrid{80, 43}) {
        layout = {previous.columns, previous.rows, 8};
    } else if (previous == TextGrid{40, 50} || previous == TextGrid{40, 43}) {
        layout = {previous.columns, previous.rows, 9};
    } else if (previous == TextGrid{40, 25}) {
        layout = {40, 25, 17};
    }
    requested_text_columns = NO_TEXT_SIZE_REQUEST;
    requested_text_rows = NO_TEXT_SIZE_REQUEST;
    requested_text_font = NO_TEXT_SIZE_REQUEST;
    return layout;
}

// Bytes between the starts of two text pages in the fixed store: the cells of one page, except
// that the 25-row screens keep their pages on 2048- and 4096-byte boundaries.
size_t text_page_size(int32_t columns, int32_t rows) {
    if (rows == 25 && columns == 40) return 2048;
    if (rows == 25 && columns == 80) return 4096;
    return size_t(columns) * size_t(rows) * 2;
}

// Mode 0 builds all its pages at once: those that fit go into the fixed text store, the rest
// get storage of their own.
void build_text_pages(TextGrid previous) {
    const TextLayout layout = choose_text_layout(previous);
    const size_t page_size = text_page_size(layout.columns, layout.rows);
    size_t in_store = SCREEN_TEXT_SIZE / page_size;
    if (in_store > size_t(TEXT_PAGE_COUNT)) in_store = TEXT_PAGE_COUNT;
    grow_page_table(TEXT_PAGE_COUNT);
    for (int32_t page = 0; page < TEXT_PAGE_COUNT; ++page) {
        int32_t slot = size_t(page) < in_store
                           ? init_image(screen_text_buffer() + size_t(page) * page_size,
                                        layout.columns, layout.rows, 0)
                           : create_image(layout.columns, layout.rows, 0);
        require_page(slot);
        Image* image = image_at(slot);
        apply_font(image, layout.font);
        image->flags |= SCREEN_PAGE;
        pages[page] = slot;
    }
    uint8_t* store = screen_text_buffer();
    for (size_t cell = 0; cell < SCREEN_TEXT_SIZE; cell += 2) {
        store[cell] = BLANK_CHARACTER;
        store[cell + 1] = BLANK_ATTRIBUTE;
    }
}

int32_t build_page0(int32_t mode, TextGrid previous) {
    if (mode < 0) {
        page0_adopted = 1;
        return -mode;
    }
    if (mode == 0) {
        build_text_pages(previous);
        return pages[0];
    }
    if (mode == 13) {
        std::memset(screen_mode13_buffer(), 0, SCREEN_MODE13_SIZE);
        return init_image(screen_mode13_buffer(), 320, 200, 13);
    }
    for (const GraphicsMode& graphics : GRAPHICS_MODES) {
        if (graphics.mode != mode) continue;
        int32_t slot = create_image(graphics.width, graphics.height, mode);
        if (slot != 0 && graphics.small_font_grid.columns != 0 &&
            previous == graphics.small_font_grid) {
            apply_font(image_at(slot), SMALL_FONT);
        }
        return slot;
    }
    return 0;
}

}  // namespace

void rebuild_screen(int32_t mode) {
    const TextGrid previous = grid_of(pages[0]);
    release_screen_pages();
    const int32_t slot = build_page0(mode, previous);
    require_page(slot);
    image_at(slot)->flags |= SCREEN_PAGE;
    pages[0] = slot;
    set_display_slot(slot);
    set_write_slot(slot);
    set_read_slot(slot);
    Image* image = write_image();
    image->draw_angle = 0.0;
    image->draw_scale = 1.0;
    last_active_page = 0;
}

void release_pages_except_page0() {
    for (int32_t page = 1; page < page_count; ++page) {
        const int32_t slot = pages[page];
        if (slot == 0) continue;
        if (display_slot == slot) set_display_slot(pages[0]);
        if (write_slot == slot) set_write_slot(pages[0]);
        if (read_slot == slot) set_read_slot(pages[0]);
        destroy_image(slot);
        pages[page] = 0;
    }
}
