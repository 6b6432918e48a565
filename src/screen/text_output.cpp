#include "screen/text_output.h"

#include <algorithm>
#include <cstdio>

#include "core/errors.h"
#include "platform/shared_bytes.h"
#include "platform/time.h"
#include "screen/clear_screen.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/screen_mode.h"
#include "values/rt_string.h"

namespace {

constexpr int32_t ILLEGAL_FUNCTION_CALL = 5;
// Fonts without fixed width stop tabs every this many pixels.
constexpr int32_t PIXEL_TAB_STOP = 64;
constexpr uint8_t BLINK_ATTRIBUTE = 128;

int32_t text_length(const RtString* text) {
    if (text == nullptr || text->data == nullptr) return 0;
    return std::max(text->length, 0);
}

// Cursor fields are 16 bits wide.
int16_t cursor_value(int64_t value) {
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// 0 for a font without fixed width, whose cursor column counts pixels.
int32_t cell_width_of(const Image* image) {
    return image->is_text ? 1 : font_cell_width(image->font);
}

int32_t cell_height_of(const Image* image) {
    return std::max(font_cell_height(image->font), 1);
}

bool proportional(const Image* image) {
    return cell_width_of(image) == 0;
}

// Columns of a line: cells, or pixels for a font without fixed width. Never more than the
// cursor field can count.
int32_t max_column(const Image* image) {
    const int32_t cell_width = cell_width_of(image);
    const int32_t columns = cell_width > 0 ? image->width / cell_width : image->width;
    return std::min<int32_t>(columns, INT16_MAX);
}

// A text cell is written without bounds checks of its own, so the cursor must name a cell
// of the image; a graphics glyph is bounded pixel by pixel.
bool cursor_can_draw(const Image* image) {
    if (image->pixels == nullptr) return false;
    if (!image->is_text) return true;
    return image->cursor_column >= 1 && image->cursor_column <= image->width &&
           image->cursor_row >= 1 && image->cursor_row <= image->height;
}

// The blank cell that scrolls in at the bottom of the range on a text image.
uint8_t scroll_attribute(const Image* image) {
    const uint32_t foreground = image->foreground_colour;
    const bool blinking = foreground >= 16 && foreground <= 31;
    return uint8_t(((image->background_colour * 16) & 0x70) + (foreground & 15) +
                   (blinking ? BLINK_ATTRIBUTE : 0));
}

// Moves rows view_print_top + 1 to view_print_bottom up by one text row over the whole width
// and blanks row view_print_bottom: one block move and one fill, both made of atomic word
// stores since frame production may be reading the rows. A range reaching outside the image
// (only a damaged record can hold one) is cut to the image.
void scroll_print_range(Image* image) {
    if (image->pixels == nullptr) return;
    const int32_t top = std::max<int32_t>(image->view_print_top, 1);
    const int32_t bottom = std::min<int32_t>(image->view_print_bottom, text_rows_of(image));
    if (top > bottom) return;
    const int32_t pixel_rows = image->is_text ? 1 : cell_height_of(image);
    const size_t line_bytes = size_t(image->width) * image->bytes_per_pixel * pixel_rows;
    uint8_t* range = image->pixels + size_t(top - 1) * line_bytes;
    move_shared_bytes(range, range + line_bytes, size_t(bottom - top) * line_bytes);

    if (image->is_text) {
        fill_blank_rows(image, bottom, bottom, scroll_attribute(image));
        return;
    }
    uint8_t* last = image->pixels + size_t(bottom - 1) * line_bytes;
    const uint32_t background = image->background_colour;
    if (image->bytes_per_pixel == 4) {
        fill_shared(reinterpret_cast<uint32_t*>(last), background, line_bytes / 4);
    } else {
        fill_shared(last, uint8_t(background), line_bytes);
    }
}

// Prints one character at the cursor and advances. `break_allowed` says whether running past
// the last column may start a new line (newline wanted, or more bytes follow); otherwise the
// cursor is held on the last column. Returns true when a new line was started at the edge.
bool print_character(Image* image, uint8_t code, bool break_allowed) {
    int32_t advance = 1;
    if (proportional(image)) {
        advance = character_width(code);
        if (image->cursor_column + advance > image->width) new_line();
    }
    if (cursor_can_draw(image)) draw_character(code);
    const int32_t column = image->cursor_column + advance;
    const int32_t last_column = max_column(image);
    if (column <= last_column) {
        set_cursor_column(image, cursor_value(column));
        return false;
    }
    if (break_allowed) {
        new_line();
        return true;
    }
    set_cursor_column(image, cursor_value(last_column));
    image->print_hold = 1;
    return false;
}

// Spaces up to the next column of the form 8k + 1. A space that wraps lands on column 1,
// which is such a column; a space held on the last column ends the tab as well, since nothing
// more fits on the line (otherwise a line whose width is not a multiple of 8 would never end
// the tab).
bool print_cell_tab(Image* image, bool break_allowed) {
    for (;;) {
        const bool on_stop = (image->cursor_column & 7) == 0;
        const bool wrapped = print_character(image, ' ', break_allowed);
        if (on_stop || wrapped || image->print_hold) return wrapped;
    }
}

// Fonts without fixed width (never present in this program): fill to the next 64-pixel stop
// with the background colour.
bool print_pixel_tab(Image* image) {
    const int32_t height = cell_height_of(image);
    const int32_t y0 = (image->cursor_row - 1) * height;
    const int32_t x = ((image->cursor_column - 1) / PIXEL_TAB_STOP + 1) * PIXEL_TAB_STOP;
    const uint32_t background = image->background_colour;
    if (x < image->width) {
        fill_rect(image->cursor_column - 1, y0, x - 1, y0 + height - 1, background);
        set_cursor_column(image, cursor_value(x));
        return false;
    }
    fill_rect(image->cursor_column - 1, y0, image->width - 1, y0 + height - 1, background);
    new_line();
    return true;
}

void cursor_right(Image* image) {
    const int32_t last_column = max_column(image);
    if (image->cursor_row >= image->view_print_bottom && image->cursor_column >= last_column) {
        return;
    }
    const int32_t column = image->cursor_column + 1;
    if (column > last_column) {
        set_cursor_row(image, cursor_value(image->cursor_row + 1));
        set_cursor_column(image, 1);
    } else {
        set_cursor_column(image, cursor_value(column));
    }
}

void cursor_left(Image* image) {
    const bool inside_below_top =
        image->cursor_row != image->view_print_top && image->cursor_row <= image->view_print_bottom;
    if (!inside_below_top && image->cursor_column == 1) return;
    const int32_t column = image->cursor_column - 1;
    if (column <= 0) {
        set_cursor_row(image, cursor_value(image->cursor_row - 1));
        set_cursor_column(image, cursor_value(max_column(image)));
    } else {
        set_cursor_column(image, cursor_value(column));
    }
}

void write_to_console(const RtString* text, int32_t length, bool newline) {
    if (length > 0) std::fwrite(text->data, 1, size_t(length), stdout);
    if (newline) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

}  // namespace

void new_line() {
    Image* image = write_image();
    set_cursor_column(image, 1);
    const int32_t row = image->cursor_row + 1;
    if (row <= image->view_print_bottom) {
        set_cursor_row(image, cursor_value(row));
        return;
    }
    scroll_print_range(image);
    set_cursor_row(image, image->view_print_bottom);
}

void print_string(const RtString* text, bool newline) {
    if (pending_error.load() != 0) return;
    Image* image = write_image();
    const int32_t length = text_length(text);
    if (image->is_console) {
        write_to_console(text, length, newline);
        return;
    }
    if (image->print_hold == 1) {
        if (length > 0) {
            image->print_hold = 0;
            new_line();
        } else if (newline) {
            image->print_hold = 0;
        }
    }

    bool wrapped = false;
    for (int32_t i = 0; i < length; ++i) {
        wrapped = false;
        const bool break_allowed = newline || i + 1 < length;
        const uint8_t code = text->data[i];
        switch (code) {
            case CONTROL_CURSOR_RIGHT:
                cursor_right(image);
                break;
            case CONTROL_CURSOR_LEFT:
                cursor_left(image);
                break;
            case CONTROL_CURSOR_UP:
                if (image->view_print_top < image->cursor_row &&
                    image->cursor_row <= image->view_print_bottom) {
                    set_cursor_row(image, int16_t(image->cursor_row - 1));
                }
                break;
            case CONTROL_CURSOR_DOWN:
                if (image->view_print_top <= image->cursor_row &&
                    image->cursor_row < image->view_print_bottom) {
                    set_cursor_row(image, int16_t(image->cursor_row + 1));
                }
                break;
            case CONTROL_FORM_FEED:
                clear_screen(0, 0, 0);
                set_cursor_column(image, 1);
                set_cursor_row(image, image->view_print_top);
                break;
            case CONTROL_HOME:
                set_cursor_column(image, 1);
                set_cursor_row(image, image->view_print_top);
                break;
            case CONTROL_TAB:
                wrapped = proportional(image) ? print_pixel_tab(image)
                                              : print_cell_tab(image, break_allowed);
                break;
            case CONTROL_BELL:
                sleep_ms(BELL_PAUSE_MS);
                break;
            case CONTROL_LINE_FEED:
            case CONTROL_CARRIAGE_RETURN:
                new_line();
                break;
            default:
                wrapped = print_character(image, code, break_allowed);
                break;
        }
    }
    if (newline && !wrapped) new_line();
}

void prepare_print(const RtString* text) {
    if (pending_error.load() != 0) return;
    Image* image = write_image();
    if (image->print_hold == 1 || image->cursor_column == 1) return;
    const int64_t column = image->cursor_column;
    if (image->is_text) {
        if (column + text_length(text) - 1 > image->width) new_line();
        return;
    }
    const int64_t width = print_width(text, 0, false);
    const int64_t cell_width = std::max(cell_width_of(image), 1);
    if ((column - 1) * cell_width + width > image->width) new_line();
}

int32_t print_width(const RtString* text, int32_t page_or_handle, bool target_given) {
    if (pending_error.load() != 0) return 0;
    const Image* image = write_image();
    if (target_given) {
        const int32_t slot = resolve_image(page_or_handle);
        if (slot == 0) return 0;  // 258 raised
        image = image_at(slot);
    }
    const int32_t length = text_length(text);
    if (image->is_text) return length;
    if (length == 0) return 0;
    // The image's font counts as a given font, so the double-width handles are refused.
    const int32_t width = font_width(image->font, true);
    if (width != 0) return int32_t(std::min<int64_t>(int64_t(width) * length, INT32_MAX));
    // Fonts without fixed width are measured by printing; none exists in this program.
    return 0;
}

void set_view_print(int32_t top, int32_t bottom, bool given) {
    if (pending_error.load() != 0) return;
    Image* image = write_image();
    const int32_t rows = std::min<int32_t>(text_rows_of(image), INT16_MAX);
    if (given) {
        if (top < 1 || top > bottom || bottom > rows) {
            raise_error(ILLEGAL_FUNCTION_CALL);
            return;
        }
    } else {
        top = 1;
        bottom = rows;
    }
    image->view_print_top = int16_t(top);
    image->view_print_bottom = int16_t(bottom);
    set_cursor_row(image, int16_t(top));
    set_cursor_column(image, 1);
    image->print_hold = 0;
}
