#include "input/line_input.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/clock.h"
#include "core/display_words.h"
#include "core/errors.h"
#include "core/event_timers.h"
#include "core/stop.h"
#include "input/key_wake.h"
#include "input/keyboard.h"
#include "platform/time.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/pixels.h"
#include "screen/text_output.h"
#include "values/rt_string.h"

namespace {

InputEventHook event_hook = nullptr;

// Between looks at the key buffer right after a key (or while timers may raise events).
constexpr int64_t KEY_POLL_MS = 10;
// The longest wait for a key when nothing else can change: keys stored without a wake (straight
// into the ring in emulated memory), a shutting_down stored the same way and the program's
// event hook are still looked at ten times a second.
constexpr int64_t KEY_IDLE_WAIT_MS = 100;
// A blinking graphics cursor changes phase when bit 9 of clock_ms does.
constexpr int64_t CURSOR_BLINK_MS = 512;
constexpr uint8_t KEY_BELL = 7;
constexpr uint8_t KEY_BACKSPACE = 8;
constexpr uint8_t KEY_TAB = 9;
constexpr uint8_t KEY_LINE_FEED = 10;
constexpr uint8_t KEY_ENTER = 13;

// One byte of every value, so that single characters can be printed as read-only strings.
struct ByteTable {
    uint8_t bytes[256];
    constexpr ByteTable() : bytes() {
        for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
    }
};
constexpr ByteTable BYTES;

void print_byte(uint8_t byte) {
    print_string(string_temp_from_literal(&BYTES.bytes[byte], 1), false);
}

struct LineEditor {
    int32_t count;
    bool line_mode;
    int32_t mark;
    uint8_t accepted[INPUT_LINE_LIMIT + 1];
    int32_t accepted_length;
    uint8_t candidate[INPUT_LINE_LIMIT + 1];
    int32_t candidate_length;
    RtString* field;  // the field being typed
    int32_t snapshot_a;
    int32_t snapshot_b;
    int16_t saved_column;
    int16_t saved_row;
    uint8_t saved_hold;
    int32_t pending_tab_spaces;
    bool cursor_drawn;
};

void clear_targets(int32_t count) {
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t type = input_types[i];
        void* target = input_targets[i];
        if (!target) continue;
        if (type & TYPE_STRING) {
            auto* s = static_cast<RtString*>(target);
            if (s->is_fixed) {
                if (s->length > 0) std::memset(s->data, ' ', static_cast<size_t>(s->length));
            } else {
                string_assign(s, string_temp_from_literal(BYTES.bytes, 0));
            }
        }
        int32_t bytes = input_cleared_bytes(type);
        if (bytes > 0) std::memset(target, 0, static_cast<size_t>(bytes));
    }
}

// Splits the accepted line into fields and stores the last one; false when the line is
// refused (a field too many, a character after a closing quote, or an invalid last field).
bool validate_line(LineEditor& e) {
    uint8_t field[INPUT_LINE_LIMIT + 1];
    int32_t field_length = 0;
    int32_t field_number = 1;
    int quote = 0;  // 0 none, 1 inside quotes, 2 after the closing quote
    bool at_start = true;
    for (int32_t i = 0; i < e.accepted_length; ++i) {
        uint8_t c = e.accepted[i];
        if (c == ',' && quote != 1 && !e.line_mode) {
            quote = 0;
            field_number += 1;
            if (field_number > e.count) return false;
            field_length = 0;
            at_start = true;
        } else if (c == '"' && !e.line_mode && quote == 1) {
            quote = 2;
        } else if (c == '"' && !e.line_mode && at_start) {
            quote = 1;  // also after an empty quoted field: nothing was stored yet
        } else {
            if (quote == 2) return false;
            field[field_length++] = c;
            at_start = false;
        }
    }
    string_assign(e.field, string_temp_from_literal(field, field_length));
    bool valid = store_input_field(e.field, field_number);
    release_temporaries(e.mark, 0);
    return valid;
}

// Puts the screen back as it was at the start and prints the accepted line again.
void redraw(LineEditor& e) {
    int32_t current = write_image_handle();
    copy_image_pixels(e.snapshot_a, e.snapshot_b);
    set_write_image(e.snapshot_b);
    Image* scratch = write_image();
    scratch->cursor_column = e.saved_column;
    scratch->cursor_row = e.saved_row;
    scratch->print_hold = e.saved_hold;
    for (int32_t i = 0; i < e.accepted_length; ++i) print_byte(e.accepted[i]);
    release_temporaries(e.mark, 0);
    set_write_image(current);
    copy_image_pixels(e.snapshot_b, current);
    set_cursor_column(write_image(), scratch->cursor_column);
    set_cursor_row(write_image(), scratch->cursor_row);
}

bool cursor_blinks(const Image* image) {
    return image->font >= 32 || image->compatible_mode == 256 || image->compatible_mode == 32;
}

// Inverts the cursor box against the foreground colour.
void toggle_graphics_cursor(LineEditor& e) {
    Image* image = write_image();
    int32_t cell_width = font_cell_width(image->font);
    int32_t cell_height = font_cell_height(image->font);
    int32_t left = (image->cursor_column - 1) * cell_width;
    int32_t top = (image->cursor_row - 1) * cell_height;
    int32_t width = cursor_blinks(image) ? 1 : (cell_width < 1 ? 1 : cell_width);
    uint8_t blend = image->blend_off;
    image->blend_off = 1;
    for (int32_t row = top; row < top + cell_height; ++row) {
        for (int32_t column = left; column < left + width; ++column) {
            if (column < 0 || row < 0 || column >= image->width || row >= image->height) continue;
            put_pixel(column, row, read_pixel(column, row) ^ image->foreground_colour);
        }
    }
    image->blend_off = blend;
    e.cursor_drawn = !e.cursor_drawn;
}

void update_graphics_cursor(LineEditor& e) {
    const Image* image = write_image();
    if (image->is_text) return;
    bool wanted = !(cursor_blinks(image) && (clock_ms() & CURSOR_BLINK_MS) != 0);
    if (wanted != e.cursor_drawn) {
        end_program_quiet();  // the picture changes
        toggle_graphics_cursor(e);
    }
}

// How long the editor may wait for a key before it must look again: every key, the stop and
// the program's end wake it at once, so only what changes by itself counts — a blinking
// cursor's next phase, events that timers may raise (the event hook handles them), and what
// is stored without a wake, which the idle look bounds. Right after a key it looks again as
// soon as before, so typed-ahead keys and a script waiting for an empty keyboard come no later.
int64_t key_wait_ms(bool key_just_read) {
    if (key_just_read || event_timers_can_fire()) return KEY_POLL_MS;
    const Image* image = write_image();
    if (!image->is_text && cursor_blinks(image)) {
        return std::min(KEY_IDLE_WAIT_MS, CURSOR_BLINK_MS - int64_t(clock_ms() % CURSOR_BLINK_MS));
    }
    return KEY_IDLE_WAIT_MS;
}

// Waits for a one-character key; 0 when the program is shutting down.
int32_t wait_for_key(LineEditor& e) {
    bool key_just_read = true;
    for (;;) {
        update_graphics_cursor(e);
        int32_t key = -1;
        if (e.pending_tab_spaces > 0) {
            e.pending_tab_spaces -= 1;
            key = ' ';
        } else if (write_image()->is_console) {
            uint8_t byte = 0;
            ssize_t n = ::read(0, &byte, 1);
            if (n == 1) {
                key = byte == KEY_LINE_FEED ? KEY_ENTER : byte;
            } else {
                sleep_ms(10);
            }
            release_temporaries(e.mark, 0);
        } else {
            // Nothing is drawn while the editor waits, so frame production may skip its looks.
            // The quiet lasts over the looks that find nothing; it ends before anything may
            // draw: a key (echoed after the wait), a cursor phase, or an event handler.
            begin_program_quiet();
            wait_for_key_wake(key_wait_ms(key_just_read));
            RtString* typed = read_key();
            key_just_read = typed != nullptr && typed->length > 0;
            if (typed && typed->length == 1) key = typed->data[0];
            if (key_just_read || event_pending.load() != 0 || event_timers_can_fire()) {
                end_program_quiet();
            }
            checkpoints_suspended.store(1);
            if (event_hook) event_hook();
            checkpoints_suspended.store(0);
            release_temporaries(e.mark, 0);
        }
        if (shutting_down.load()) {
            end_program_quiet();
            return -1;
        }
        if (key >= 0) return key;
    }
}

void remove_last_character(LineEditor& e) {
    e.accepted_length -= 1;
    redraw(e);
}

}  // namespace

void set_input_event_hook(InputEventHook hook) {
    event_hook = hook;
}

void input_line(int32_t count, bool new_line) {
    if (pending_error.load() != 0) return;
    if (count < 1) count = 1;
    if (count > INPUT_TARGET_CAPACITY) count = INPUT_TARGET_CAPACITY;

    int32_t saved_auto_display = auto_display.exchange(1);
    int32_t saved_read = read_image_handle();
    set_read_image(write_image_handle());

    LineEditor e{};
    e.count = count;
    e.mark = temporary_mark();
    e.snapshot_a = copy_image(write_image_handle(), 0, false);
    if (e.snapshot_a >= -1) raise_error(516);
    e.snapshot_b = copy_image(write_image_handle(), 0, false);
    if (e.snapshot_b >= -1) raise_error(517);

    Image* image = write_image();
    e.saved_column = image->cursor_column;
    e.saved_row = image->cursor_row;
    e.saved_hold = image->print_hold;
    if ((input_types[1] & TYPE_STRING) && (input_types[1] & TYPE_WHOLE_LINE)) {
        input_types[1] = TYPE_LINE_MODE;
        e.line_mode = true;
    }
    uint8_t saved_cursor_visible = image->cursor_visible;
    set_cursor_visible(image, 1);
    e.field = string_new(0, false);
    clear_targets(count);

    for (;;) {
        // Re-validate; a refused line loses its last character until it is valid again.
        while (!validate_line(e) && e.accepted_length > 0) remove_last_character(e);
        std::memcpy(e.candidate, e.accepted, static_cast<size_t>(e.accepted_length));
        e.candidate_length = e.accepted_length;

        int32_t key = wait_for_key(e);
        if (key < 0) return;
        if (e.cursor_drawn) toggle_graphics_cursor(e);

        if (key == KEY_BELL) {
            print_byte(KEY_BELL);
            release_temporaries(e.mark, 0);
        } else if (key == KEY_TAB) {
            e.pending_tab_spaces = 8 - (e.candidate_length & 7);
        } else if (key == KEY_LINE_FEED || key == 11 || key == 12 || (key >= 28 && key <= 31)) {
            // ignored
        } else if (key == KEY_ENTER) {
            break;
        } else if (key == KEY_BACKSPACE) {
            if (e.accepted_length > 0) remove_last_character(e);
        } else if (e.candidate_length < INPUT_LINE_LIMIT) {
            e.candidate[e.candidate_length++] = static_cast<uint8_t>(key);
            if (!write_image()->is_console) {
                print_byte(static_cast<uint8_t>(key));
                release_temporaries(e.mark, 0);
            }
            std::memcpy(e.accepted, e.candidate, static_cast<size_t>(e.candidate_length));
            e.accepted_length = e.candidate_length;
        }
    }

    string_free(e.field);
    if (new_line && !write_image()->is_console) print_string(empty_string, true);
    release_temporaries(e.mark, 0);
    set_cursor_visible(write_image(), saved_cursor_visible);
    free_image(e.snapshot_a, true);
    free_image(e.snapshot_b, true);
    // The value found comes back as it was; from 0 that takes one more frame, which shows
    // the finished line before frames stop.
    if (saved_auto_display == 0) {
        auto_display.store(-1);
        while (auto_display.load() != 0 && !shutting_down.load()) sleep_ms(1);
    } else {
        auto_display.store(saved_auto_display);
    }
    set_read_image(saved_read);
}
