// Feeds arbitrary bytes to the hand-off reader as the file "chain123.tmp" in a private
// temporary folder, then checks what the reader left behind and draws on every page and
// produces a frame, so that a page state that lets later work leave its storage shows up
// under the sanitizers. Shared by the fuzz target and the unit test that replays its corpus.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/display_words.h"
#include "core/errors.h"
#include "core/file_numbers.h"
#include "core/memory.h"
#include "core/start_words.h"
#include "files/hand_off.h"
#include "graphics/circle.h"
#include "graphics/flood_fill.h"
#include "platform/message_box.h"
#include "present/frame_producer.h"
#include "screen/coordinates.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/image_record.h"
#include "screen/palette.h"
#include "screen/pixels.h"
#include "screen/screen_mode.h"
#include "values/rt_string.h"

namespace hand_off_check {

constexpr size_t INPUT_LIMIT = 1 << 20;
constexpr char FILE_NAME[] = "chain123.tmp";
constexpr char COMMAND[] = "x (unique-tag:=/@*$+-)chain123.tmp";
// Pages larger than these get only a character, or no frame: filling and framing the larger
// screens a file may ask for would slow the search down without reaching other code (small
// custom screens reach the same drawing code).
constexpr size_t DRAWING_PIXEL_LIMIT = 1 << 16;
constexpr size_t FRAME_PIXEL_LIMIT = 1 << 20;

inline int answer_silently(const char*, const char*, uint32_t, unsigned long) {
    return 1;
}

inline void start_once() {
    static bool started = false;
    if (started) return;
    started = true;
    set_message_box_handler(answer_silently);
    init_string_system();
    clear_conventional_memory();
    init_permanent_area();
    fill_font_tables();
    copy_builtin_palettes();
    copy_builtin_glyphs();
    command_string = string_new(0, false);
}

// The start-up screen (80 x 25 text) with no frame producer running.
inline void start_screen() {
    pending_error = 0;
    event_pending = 0;
    close_all_files();
    init_image_table();
    reset_screen_mode_state();
    reset_display_words();
    auto_display = 0;
    runtime_loop_started = 0;
    set_screen_mode(0, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
}

inline bool write_input(const uint8_t* data, size_t size) {
    const int fd = ::open(FILE_NAME, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    return ::close(fd) == 0 && done == size;
}

inline bool file_exists(const char* name) {
    struct stat info {};
    return ::lstat(name, &info) == 0;
}

// Errors a file may legitimately cause: refused screen requests (5, 258), a page that cannot
// be made (7) and a refused file (75).
inline bool expected_error(int32_t code) {
    return code == 0 || code == 5 || code == 7 || code == 75 || code == 258;
}

// The runtime's own rules for a live page; empty when they hold.
inline std::string check_page(int32_t page_number, const Image& page) {
    const std::string where = "page " + std::to_string(page_number) + ": ";
    const ImageKind* kind = find_image_kind(page.compatible_mode);
    if (!page.in_use || (page.flags & SCREEN_PAGE) == 0) return where + "not a live screen page";
    if (page.pixels == nullptr || page.width == 0 || page.height == 0) return where + "no storage";
    if (kind == nullptr || kind->is_text != page.is_text ||
        kind->bytes_per_pixel != page.bytes_per_pixel ||
        kind->bits_per_pixel != page.bits_per_pixel || kind->colour_mask != page.colour_mask) {
        return where + "kind fields do not match its mode";
    }
    if ((page.palette == nullptr) != (page.compatible_mode == TRUE_COLOUR_MODE)) {
        return where + "palette missing or unexpected";
    }
    const int32_t cw = font_cell_width(page.font);
    const int32_t ch = font_cell_height(page.font);
    if (page.font < 0 || page.font > LAST_STORED_FONT || cw <= 0 || ch <= 0) {
        return where + "font " + std::to_string(page.font) + " is not built in";
    }
    // An image narrower or lower than one cell has no column or no row; it keeps the column
    // 1, row 1 and rows 1 to 1 of a fresh image.
    const int32_t columns = std::max(page.is_text ? page.width : page.width / cw, 1);
    const int32_t rows = std::max(page.is_text ? page.height : page.height / ch, 1);
    if (page.cursor_column < 1 || page.cursor_column > columns || page.cursor_row < 1 ||
        page.cursor_row > rows) {
        return where + "cursor outside the text grid";
    }
    if (page.view_print_top < 1 || page.view_print_top > page.view_print_bottom ||
        page.view_print_bottom > rows) {
        return where + "scrolling range outside the rows";
    }
    if (page.view_x1 < 0 || page.view_x1 > page.view_x2 || page.view_x2 >= page.width ||
        page.view_y1 < 0 || page.view_y1 > page.view_y2 || page.view_y2 >= page.height) {
        return where + "view outside the image";
    }
    if (page.coordinate_mode > COORDS_WORLD) return where + "unknown coordinate mode";
    return "";
}

// Draws on a page the way a program goes on after the hand-off: a character at the cursor,
// points, boxes, circles and a fill at the graphics cursor and the window corners.
inline void exercise_page(int32_t slot) {
    set_write_slot(slot);
    set_read_slot(slot);
    Image* page = image_at(slot);
    // On an image smaller than one cell the glyph is cut to the image.
    draw_character('A');
    if (page->is_text || size_t(page->width) * page->height > DRAWING_PIXEL_LIMIT) return;
    const float x = page->last_x;
    const float y = page->last_y;
    pending_error = 0;
    set_pixel(x, y, 1, PIXEL_COLOUR_GIVEN);
    pending_error = 0;
    fill_box(page->window_x1, page->window_y1, page->window_x2, page->window_y2, 2);
    pending_error = 0;
    draw_circle(x, y, 5.0, 3, 0.0, 0.0, 0.0, CIRCLE_COLOUR_GIVEN);
    pending_error = 0;
    flood_fill(x, y, 4, 5, 0, FILL_COLOUR_GIVEN | FILL_BORDER_GIVEN);
    pending_error = 0;
}

inline bool unchanged_record(const Image& before, const Image& after) {
    uint8_t a[IMAGE_RECORD_SIZE];
    uint8_t b[IMAGE_RECORD_SIZE];
    image_to_record(before, a);
    image_to_record(after, b);
    return std::memcmp(a, b, sizeof a) == 0;
}

// Runs one input in the current (private) folder.
inline std::string check_in_folder(const char* folder, const uint8_t* data, size_t size) {
    start_screen();
    if (!write_input(data, size)) return "cannot write the input file";
    const int32_t mark = temporary_mark();
    string_assign(command_string, string_temp_from_cstr(COMMAND));
    release_temporaries(mark, 0);

    const int32_t start_slot = pages[0];
    const Image start_page = *image_at(start_slot);

    restore_hand_off();

    // The file may name any folder: back to the private one before looking at what is left.
    const bool back = ::chdir(folder) == 0;
    const int32_t error = pending_error.load();
    const bool left_open = next_free_file_number() != 1;
    close_all_files();
    if (!back) return "cannot return to the private folder";
    if (left_open) return "file still open after the restore";
    const bool left_behind = file_exists(FILE_NAME);
    if (!expected_error(error)) return "unexpected error " + std::to_string(error);
    if (error == 0 && left_behind) return "file not deleted after a clean restore";
    if (command_string->length != 1 || command_string->data[0] != 'x') {
        return "marker not removed from the command string";
    }

    for (int32_t number = 0; number < page_count; ++number) {
        if (pages[number] == 0) continue;
        std::string failure = check_page(number, *image_at(pages[number]));
        if (!failure.empty()) return failure;
    }
    const int32_t shown = display_slot;
    for (int32_t number = 0; number < page_count; ++number) {
        pending_error = 0;
        if (pages[number] != 0) exercise_page(pages[number]);
    }
    pending_error = 0;
    // The start-up screen left as it was has nothing new to show; its frame is the costliest.
    const Image* display = image_at(shown);
    const bool untouched = shown == start_slot && unchanged_record(start_page, *display);
    if (!untouched && size_t(display->width) * display->height <= FRAME_PIXEL_LIMIT) {
        reset_frame_production();
        produce_frame();
    }
    return "";
}

// Runs one input in a private folder of its own, made for it and removed after it; returns
// an empty text when everything held, else what went wrong.
inline std::string check_hand_off_input(const uint8_t* data, size_t size) {
    start_once();
    char original[4096];
    char folder[] = "/tmp/flyby-hand-off-XXXXXX";
    if (::getcwd(original, sizeof original) == nullptr) return "no current folder";
    if (mkdtemp(folder) == nullptr) return "no private folder";
    std::string failure;
    if (::chdir(folder) == 0) {
        failure = check_in_folder(folder, data, size);
        ::unlink((std::string(folder) + "/" + FILE_NAME).c_str());
    } else {
        failure = "cannot enter the private folder";
    }
    if (::chdir(original) != 0 && failure.empty()) failure = "cannot return to the first folder";
    ::rmdir(folder);
    return failure;
}

}  // namespace hand_off_check
