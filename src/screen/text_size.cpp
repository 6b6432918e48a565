// set_text_size: the number of text columns and rows of the screen.
#include <cstdlib>

#include "core/display_words.h"
#include "core/errors.h"
#include "screen/coordinates.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/screen_mode.h"

namespace {

constexpr int32_t ILLEGAL_FUNCTION_CALL = 5;
constexpr int32_t OUT_OF_MEMORY = 7;
// Image sizes are held in 16 bits.
constexpr int64_t MAX_IMAGE_SIDE = 0xFFFF;
constexpr int32_t SMALL_CELL = 8;

struct TextRequest {
    bool columns_given;
    bool rows_given;
    int32_t columns;
    int32_t rows;
};

struct KeptColours {
    uint32_t foreground;
    uint32_t background;
};

KeptColours keep_colours(const Image* image) {
    return {image->foreground_colour, image->background_colour};
}

void restore_colours(Image* image, KeptColours colours) {
    image->foreground_colour = colours.foreground;
    image->background_colour = colours.background;
}

// The font of a text screen with that many columns and rows: the cell height that fills a
// 400-line frame, doubled in width for a 40-column screen.
int32_t text_screen_font(int32_t columns, int32_t rows) {
    int32_t font = rows <= 42 ? 16 : rows <= 49 ? 14 : 8;
    return columns <= 40 ? font + 1 : font;
}

// A screen page's change of size or font drops the other pages; the display image may be one
// of them, so frame production is held off while they go.
bool begin_screen_page_change(const Image* image) {
    if ((image->flags & SCREEN_PAGE) == 0) return false;
    const bool taken = begin_geometry_change(screen_handshake_wanted());
    release_pages_except_page0();
    return taken;
}

// 32-bit and 256-colour images: the pixel size follows the grid of the current font.
void resize_pixel_image(const TextRequest& request) {
    Image* image = write_image();
    int32_t cell_width = font_cell_width(image->font);
    int32_t cell_height = font_cell_height(image->font);
    if (cell_width == 0) cell_width = 1;  // a font without fixed width
    if (cell_height == 0) cell_height = 1;
    const int64_t width =
        request.columns_given ? int64_t(request.columns) * cell_width : image->width;
    const int64_t height = request.rows_given ? int64_t(request.rows) * cell_height : image->height;
    if (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) {
        raise_error(ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (width == image->width && height == image->height) return;

    const KeptColours colours = keep_colours(image);
    const int32_t font = image->font;
    const bool taken = begin_screen_page_change(image);
    image = write_image();  // page 0 when the write image was another page
    auto* storage =
        static_cast<uint8_t*>(std::calloc(size_t(width) * size_t(height), image->bytes_per_pixel));
    if (storage == nullptr) {
        raise_error(OUT_OF_MEMORY);
        end_geometry_change(taken);
        return;
    }
    if (image->flags & OWNS_PIXELS) std::free(image->pixels);
    image->pixels = storage;
    image->flags |= OWNS_PIXELS;
    image->width = uint16_t(width);
    image->height = uint16_t(height);
    reset_image(write_slot);
    restore_colours(image, colours);
    apply_font(image, font);
    end_geometry_change(taken);
}

void rebuild_text_screen(int32_t columns, int32_t rows, int32_t font) {
    requested_text_columns = columns;
    requested_text_rows = rows;
    requested_text_font = font;
    set_screen_mode(0, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
}

// Text screens are rebuilt at the new size unless they already have it.
void resize_text_screen(const TextRequest& request) {
    const Image* image = write_image();
    const int32_t columns = request.columns_given ? request.columns : image->width;
    const int32_t rows = request.rows_given ? request.rows : image->height;
    const int32_t font = text_screen_font(columns, rows);
    if (image->font == font && image->width == columns && image->height == rows) return;
    rebuild_text_screen(columns, rows, font);
}

// The larger built-in font of modes 9-12.
int32_t large_font_of(int32_t mode) {
    return mode == 9 || mode == 10 ? 14 : 16;
}

// A built-in font whose cells tile the graphics image as asked; 0 when none does.
int32_t fitting_font(const Image* image, const TextRequest& request) {
    const int32_t mode = image->compatible_mode;
    const bool has_large_font = mode >= 9 && mode <= 12;
    if (request.columns_given && image->width != int64_t(request.columns) * SMALL_CELL) return 0;
    if (!request.rows_given) {
        if (!has_large_font) return SMALL_CELL;
        return font_cell_height(image->font) == SMALL_CELL ? SMALL_CELL : large_font_of(mode);
    }
    const int64_t rows = request.rows;
    if (image->height == rows * SMALL_CELL) return SMALL_CELL;
    if (!has_large_font) return 0;
    const int32_t large = large_font_of(mode);
    if (image->height == rows * font_cell_height(large)) return large;
    // 43 rows of 8 lines leave six lines of a 350-line screen unused.
    if (large == 14 && rows == 43 && image->height == 350) return SMALL_CELL;
    return 0;
}

// The graphics screen keeps its mode and takes the font; the page starts afresh.
void apply_fitting_font(int32_t font) {
    Image* image = write_image();
    const KeptColours colours = keep_colours(image);
    const float window_x1 = image->window_x1;
    const float window_y1 = image->window_y1;
    const float window_x2 = image->window_x2;
    const float window_y2 = image->window_y2;
    const bool taken = begin_screen_page_change(image);
    image = write_image();
    reset_image(write_slot);
    if (image->compatible_mode >= 9 && image->compatible_mode <= 12) {
        set_world_window(window_x1, window_y1, window_x2, window_y2,
                         WORLD_WINDOW_GIVEN | WORLD_SCREEN_ORIENTATION);
        image->coordinate_mode = COORDS_PLAIN;
    }
    restore_colours(image, colours);
    apply_font(image, font);
    end_geometry_change(taken);
}

// No built-in font fits: the screen becomes a text screen of a size that text mode offers.
void switch_to_text_screen(const TextRequest& request) {
    const bool columns_valid =
        !request.columns_given || request.columns == 40 || request.columns == 80;
    const bool rows_valid =
        !request.rows_given || request.rows == 25 || request.rows == 43 || request.rows == 50;
    if (!columns_valid || !rows_valid) {
        raise_error(ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (request.columns_given && request.rows_given) {
        rebuild_text_screen(request.columns, request.rows,
                            text_screen_font(request.columns, request.rows));
        return;
    }
    // One value alone: the text build takes the other from the present screen.
    rebuild_text_screen(request.columns_given ? request.columns : NO_TEXT_SIZE_REQUEST,
                        request.rows_given ? request.rows : NO_TEXT_SIZE_REQUEST,
                        NO_TEXT_SIZE_REQUEST);
}

bool valid_count(bool given, int32_t value) {
    return !given || (value >= 1 && value <= MAX_IMAGE_SIDE);
}

}  // namespace

void set_text_size(int32_t target, int32_t columns, int32_t rows, uint32_t presence) {
    if (pending_error.load() != 0) return;
    const TextRequest request{(presence & TEXT_COLUMNS_GIVEN) != 0,
                              (presence & TEXT_ROWS_GIVEN) != 0, columns, rows};
    if (target != 0 || (!request.columns_given && !request.rows_given) ||
        !valid_count(request.columns_given, columns) || !valid_count(request.rows_given, rows)) {
        raise_error(ILLEGAL_FUNCTION_CALL);
        return;
    }
    const Image* image = write_image();
    switch (image->compatible_mode) {
        case TRUE_COLOUR_MODE:
        case 256:
            resize_pixel_image(request);
            return;
        case 0:
            resize_text_screen(request);
            return;
        default:
            break;
    }
    const int32_t font = fitting_font(image, request);
    if (font == image->font) return;
    if (font != 0) {
        apply_fitting_font(font);
    } else {
        switch_to_text_screen(request);
    }
}
