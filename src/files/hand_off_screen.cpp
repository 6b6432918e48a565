// The screen-state stream of a hand-off file.
#include <cstdint>

#include "core/display_words.h"
#include "core/errors.h"
#include "files/file_io.h"
#include "files/hand_off.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/image_record.h"
#include "screen/palette.h"
#include "screen/screen_mode.h"

namespace {

constexpr uint32_t BOTH_PAGES = SCREEN_ACTIVE_PAGE_GIVEN | SCREEN_VISUAL_PAGE_GIVEN;
constexpr uint32_t BOTH_SIZES = TEXT_COLUMNS_GIVEN | TEXT_ROWS_GIVEN;

void refuse_file() {
    raise_error(ERROR_PATH_FILE_ACCESS);
}

// Negative page numbers are left to set_screen_mode, which refuses them.
bool page_number_allowed(int32_t page) {
    return page <= MAX_HAND_OFF_PAGE;
}

void restore_standard_mode(int32_t file) {
    const int32_t mode = read_hand_off_word(file);
    // Mode 0 is not selected again: the start-up screen is a mode-0 screen, and its size
    // follows as an element of its own.
    if (mode != 0) set_screen_mode(mode, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
}

void restore_text_size(int32_t file) {
    const int32_t columns = read_hand_off_word(file);
    const int32_t rows = read_hand_off_word(file);
    if (columns > MAX_HAND_OFF_TEXT_SIDE || rows > MAX_HAND_OFF_TEXT_SIDE) {
        refuse_file();
        return;
    }
    set_text_size(0, columns, rows, BOTH_SIZES);
}

void restore_custom_image(int32_t file) {
    const int32_t mode = read_hand_off_word(file);
    const int32_t width = read_hand_off_word(file);
    const int32_t height = read_hand_off_word(file);
    // A text image counts cells, each up to 16 x 16 pixels in its frame: it has the text
    // screen's limit.
    const ImageKind* kind = find_image_kind(mode);
    const int32_t limit =
        kind != nullptr && kind->is_text ? MAX_HAND_OFF_TEXT_SIDE : MAX_HAND_OFF_IMAGE_SIDE;
    if (width > limit || height > limit) {
        refuse_file();
        return;
    }
    const int32_t handle = new_image(width, height, mode, true);
    set_screen_mode(handle, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
}

// One page: it becomes the write image (created when new), its storage is read as the page
// describes it, then its record is replaced by the stored one.
void restore_page(int32_t file) {
    const int32_t page_number = read_hand_off_word(file);
    if (!page_number_allowed(page_number)) {
        refuse_file();
        return;
    }
    set_screen_mode(0, 0, page_number, 0, 0, BOTH_PAGES);
    if (pending_error.load() != 0) return;
    Image* page = image_at(get_page(page_number));

    // The page may be the display image: frame production stays off it while its storage and
    // record are replaced.
    const bool taken = begin_geometry_change(screen_handshake_wanted());
    const size_t bytes = size_t(page->width) * page->height * page->bytes_per_pixel;
    if (page->pixels != nullptr) {
        read_file_bytes(file, page->pixels, bytes);
    } else {
        skip_file_bytes(file, bytes);
    }
    uint8_t record[IMAGE_RECORD_SIZE] = {};
    read_file_bytes(file, record, sizeof record);
    if (pending_error.load() == 0) take_stored_record(page, record);
    end_geometry_change(taken);
}

// Selecting the pages gives the page that becomes the write image its kind's colours, a full
// scrolling range and the previous active page's coordinates. Its state has just come from
// the file, so it is put back afterwards: the hand-off keeps every page as it was.
void restore_page_selection(int32_t file) {
    const int32_t active = read_hand_off_word(file);
    const int32_t visual = read_hand_off_word(file);
    if (!page_number_allowed(active) || !page_number_allowed(visual)) {
        refuse_file();
        return;
    }
    const int32_t kept_slot = active >= 0 && active < page_count ? pages[active] : 0;
    Image kept{};
    if (kept_slot != 0) kept = *image_at(kept_slot);
    set_screen_mode(0, 0, active, visual, 0, BOTH_PAGES);
    if (kept_slot == 0 || pending_error.load() != 0) return;
    const bool taken = begin_geometry_change(screen_handshake_wanted());
    *image_at(kept_slot) = kept;
    end_geometry_change(taken);
}

void restore_palette(int32_t file) {
    for (int32_t entry = 0; entry < PALETTE_ENTRIES; ++entry) {
        const uint32_t colour = uint32_t(read_hand_off_word(file));
        if (pending_error.load() != 0) break;
        set_palette_entry(entry, colour, 0, false);
    }
    read_hand_off_word(file);  // the end tag
}

}  // namespace

void restore_hand_off_screen(int32_t file) {
    int32_t tag = read_hand_off_word(file);
    if (tag == TAG_STANDARD_MODE) {
        restore_standard_mode(file);
        tag = read_hand_off_word(file);
        if (tag == TAG_TEXT_SIZE) {
            restore_text_size(file);
            tag = read_hand_off_word(file);
        }
    }
    if (tag == TAG_CUSTOM_IMAGE) {
        restore_custom_image(file);
        tag = read_hand_off_word(file);
    }
    if (tag == TAG_FONT) {
        set_font(read_hand_off_word(file), 0, false);
        tag = read_hand_off_word(file);
    }
    // Every pass reads the file on; at its end, or once an error is pending, the tag reads 0.
    while (tag == TAG_PAGE) {
        restore_page(file);
        tag = read_hand_off_word(file);
    }
    if (tag == TAG_PAGES) {
        restore_page_selection(file);
        tag = read_hand_off_word(file);
    }
    if (tag == TAG_PALETTE) restore_palette(file);
}
