#include "screen/screen_mode.h"

#include "core/display_words.h"
#include "core/errors.h"
#include "core/start_words.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/palette.h"

int32_t requested_text_columns = NO_TEXT_SIZE_REQUEST;
int32_t requested_text_rows = NO_TEXT_SIZE_REQUEST;
int32_t requested_text_font = NO_TEXT_SIZE_REQUEST;
int32_t last_active_page = 0;

namespace {

constexpr int32_t ILLEGAL_FUNCTION_CALL = 5;
constexpr int32_t OUT_OF_MEMORY = 7;
constexpr int32_t INVALID_HANDLE = 258;

// Change bits: the screen is rebuilt, or only the active or visual page changes.
constexpr int32_t CHANGE_REBUILD = 1;
constexpr int32_t CHANGE_PAGES = 2;

bool is_screen_mode(int32_t mode) {
    return (mode >= 0 && mode <= 2) || (mode >= 7 && mode <= 13);
}

bool text_size_requested() {
    return requested_text_columns != NO_TEXT_SIZE_REQUEST ||
           requested_text_rows != NO_TEXT_SIZE_REQUEST ||
           requested_text_font != NO_TEXT_SIZE_REQUEST;
}

// The slot of a page, created on first use; 0 after raising an error when it cannot be made.
int32_t look_up_page(int32_t page) {
    const int32_t slot = get_page(page);
    if (slot == 0) raise_error(OUT_OF_MEMORY);
    return slot;
}

// A page that becomes the write image starts with its kind's colours and a full scrolling
// range; a cursor below the last row goes back to the top.
void reset_write_text_state() {
    reset_colours();
    Image* image = write_image();
    const int32_t rows = text_rows_of(image);
    image->view_print_top = 1;
    if (image->cursor_row > rows) set_cursor_row(image, 1);
    image->view_print_bottom = int16_t(rows - 1 < 1 ? 1 : rows - 1);
}

// Moving to another active page carries the graphics coordinates along, so drawing goes on
// in the same coordinate system on the new page.
void copy_coordinate_state(const Image& from, Image& to) {
    to.view_x1 = from.view_x1;
    to.view_y1 = from.view_y1;
    to.view_x2 = from.view_x2;
    to.view_y2 = from.view_y2;
    to.view_origin_x = from.view_origin_x;
    to.view_origin_y = from.view_origin_y;
    to.last_x = from.last_x;
    to.last_y = from.last_y;
    to.coordinate_mode = from.coordinate_mode;
    to.world_scale_x = from.world_scale_x;
    to.world_scale_y = from.world_scale_y;
    to.world_offset_x = from.world_offset_x;
    to.world_offset_y = from.world_offset_y;
    to.window_x1 = from.window_x1;
    to.window_y1 = from.window_y1;
    to.window_x2 = from.window_x2;
    to.window_y2 = from.window_y2;
    to.draw_angle = from.draw_angle;
    to.draw_scale = from.draw_scale;
}

void select_active_page(int32_t page) {
    const int32_t slot = look_up_page(page);
    if (slot == 0 || (slot == write_slot && slot == read_slot)) return;
    set_write_slot(slot);
    set_read_slot(slot);
    reset_write_text_state();
    if (page == last_active_page) return;
    Image* image = write_image();
    const int32_t previous =
        last_active_page >= 0 && last_active_page < page_count ? pages[last_active_page] : 0;
    if (!image->is_text && previous != 0 && previous != slot && !image_at(previous)->is_text) {
        copy_coordinate_state(*image_at(previous), *image);
    }
    last_active_page = page;
}

void select_visual_page(int32_t page) {
    const int32_t slot = look_up_page(page);
    if (slot == 0 || slot == display_slot) return;
    set_display_slot(slot);
    // The write image starts afresh even though only the shown page changed.
    reset_write_text_state();
}

}  // namespace

bool screen_handshake_wanted() {
    return auto_display.load() != 0 && runtime_loop_started.load() != 0;
}

int32_t text_rows_of(const Image* image) {
    if (image->is_text) return image->height;
    const int32_t cell_height = font_cell_height(image->font);
    return cell_height > 0 ? image->height / cell_height : image->height;
}

void reset_screen_mode_state() {
    requested_text_columns = NO_TEXT_SIZE_REQUEST;
    requested_text_rows = NO_TEXT_SIZE_REQUEST;
    requested_text_font = NO_TEXT_SIZE_REQUEST;
    last_active_page = 0;
}

void set_screen_mode(int32_t mode, int32_t, int32_t active_page, int32_t visual_page, int32_t,
                     uint32_t presence) {
    if (pending_error.load() != 0) return;
    const bool mode_given = (presence & SCREEN_MODE_GIVEN) != 0;
    const bool active_given = (presence & SCREEN_ACTIVE_PAGE_GIVEN) != 0;
    bool visual_given = (presence & SCREEN_VISUAL_PAGE_GIVEN) != 0;
    const int32_t old_page0 = pages[0];
    int32_t change = 0;

    // Every check comes before any change to the screen.
    if (mode_given) {
        if (mode < 0) {
            const int64_t slot = -int64_t(mode);
            if (slot >= int64_t(image_count) || !image_at(int32_t(slot))->in_use) {
                raise_error(INVALID_HANDLE);
                return;
            }
            if (slot != old_page0) {
                // Another page of this screen is destroyed by the rebuild; it cannot become
                // the new screen.
                if (image_at(int32_t(slot))->flags & SCREEN_PAGE) {
                    raise_error(ILLEGAL_FUNCTION_CALL);
                    return;
                }
                change |= CHANGE_REBUILD;
            }
        } else {
            if (!is_screen_mode(mode)) {
                raise_error(ILLEGAL_FUNCTION_CALL);
                return;
            }
            if (old_page0 == 0 || image_at(old_page0)->compatible_mode != mode ||
                text_size_requested()) {
                change |= CHANGE_REBUILD;
            }
        }
    }
    // A page looked up is created if needed, even when a later check then refuses the call.
    if (active_given) {
        if (active_page < 0) {
            raise_error(ILLEGAL_FUNCTION_CALL);
            return;
        }
        if (!visual_given) {
            visual_page = active_page;
            visual_given = true;
        }
        if ((change & CHANGE_REBUILD) == 0) {
            const int32_t slot = look_up_page(active_page);
            if (slot == 0) return;
            if (slot != write_slot || slot != read_slot) change |= CHANGE_PAGES;
        }
    }
    if (visual_given) {
        if (visual_page < 0) {
            raise_error(ILLEGAL_FUNCTION_CALL);
            return;
        }
        if ((change & CHANGE_REBUILD) == 0) {
            const int32_t slot = look_up_page(visual_page);
            if (slot == 0) return;
            if (slot != display_slot) change |= CHANGE_PAGES;
        }
    }
    if (change == 0) return;  // the screen already is as asked: no clearing, no reset

    const bool taken =
        begin_geometry_change((change & CHANGE_REBUILD) != 0 && screen_handshake_wanted());
    if (change & CHANGE_REBUILD) rebuild_screen(mode);
    if (active_given) select_active_page(active_page);
    if (visual_given) select_visual_page(visual_page);
    // Idle after every change while frames are shown, also when only a page was switched.
    end_geometry_change(taken || screen_handshake_wanted());
}
