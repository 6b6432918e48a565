#include "app/program_end.h"

#include "core/display_words.h"
#include "core/errors.h"
#include "core/file_numbers.h"
#include "core/stop.h"
#include "input/keyboard.h"
#include "platform/time.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/text_output.h"
#include "values/rt_string.h"

namespace {

// The last text row of an image: its rows, or its pixel height over the font's cell height.
int32_t bottom_row(const Image* image) {
    if (image->is_text) return image->height;
    int32_t cell_height = font_cell_height(image->font);
    return image->height / (cell_height > 0 ? cell_height : 1);
}

bool key_waiting(int32_t mark) {
    int32_t differs = string_not_equal(read_key(), string_temp_from_cstr(""));
    return release_temporaries(mark, differs) != 0;
}

}  // namespace

void end_program() {
    close_all_files();
    exit_trapping.store(0);
    set_write_image(display_image_handle());
    int32_t bottom = bottom_row(write_image());
    // A screen lower than one text cell (a custom screen image handed over at start-up) has no
    // row for the message. Naming row 0 as the scrolling range would leave an error pending
    // that no checkpoint reports any more, and with it pending no key is ever read below.
    if (bottom >= 1) {
        set_view_print(bottom, bottom, true);
        print_string(empty_string, true);
        print_string(string_temp_from_cstr("Press any key to continue"), false);
    }

    int32_t mark = temporary_mark();
    // Keys typed before the message appeared do not count.
    while (key_waiting(mark)) sleep_ms(0);
    auto_display.store(1);
    for (;;) {
        sleep_ms(100);
        if (shutting_down.load()) park_program_thread();
        if (key_waiting(mark)) break;
    }
    stop_requested.store(1);
    wake_runtime_loop();
    park_program_thread();
}
