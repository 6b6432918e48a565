/*
 * Keeps the set of held key codes and turns each press and release into what runtime statements
 * read: BIOS flag bytes in conventional memory, the key-hit and scan-code rings, and keystrokes
 * put in the key buffer. key_press, key_release and the modifier-key variants take key_lock, run
 * press or release, and wake a waiting line editor once the lock is dropped. A press first checks
 * for break, exit, pause and fullscreen keys, then records a key hit and translates through the
 * keystroke table with the variant chosen by the held modifiers. A keypad key and its main-block
 * twin count as down for each other.
 */
#include "input/keyboard.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "core/errors.h"
#include "core/memory.h"
#include "core/stop.h"
#include "input/key_wake.h"
#include "input/fullscreen_cycle.h"
#include "input/key_buffer.h"
#include "input/key_codes.h"
#include "input/key_queues.h"
#include "input/key_table.h"
#include "platform/time.h"
#include "values/rt_string.h"

namespace {

constexpr uint32_t BIOS_FLAGS_0 = 0x417;
constexpr uint32_t BIOS_FLAGS_1 = 0x418;
constexpr uint32_t BIOS_FLAGS_2 = 0x496;

// Two parallel arrays: the held codes and, for each, the modifier code pending when it was added.
struct HeldKeyList {
    // Both arrays grow together one slot at a time, and entry i of modifier_codes belongs to entry
    // i of codes.
    int32_t* codes;
    int32_t* modifier_codes;
    int32_t count;
    int32_t capacity;
};

// Guards held, pending_modifier_code, key_hits and scan_codes. read_key does not take it.
std::mutex key_lock;
HeldKeyList held{nullptr, nullptr, 0, 0};
// Set by the modifier-key entry points. The next hold that adds a new code takes it and zeroes it;
// until then it stays pending.
int32_t pending_modifier_code = 0;
KeyHitQueue key_hits;
// last_queued starts at -1, a value no byte can equal, so the first byte is always queued.
ScanCodeQueue scan_codes{{}, 0, 0, -1};

int32_t find_held(int32_t code) {
    for (int32_t i = 0; i < held.count; ++i)
        if (held.codes[i] == code) return i;
    return -1;
}

bool is_held(int32_t code) {
    return find_held(code) >= 0;
}

void hold(int32_t code) {
    // A code already held is not added twice, so its stored modifier code stays the one from its
    // first press.
    if (is_held(code)) return;
    if (held.count == held.capacity) {
        size_t grown = static_cast<size_t>(held.capacity) + 1;
        auto* codes = static_cast<int32_t*>(std::realloc(held.codes, grown * sizeof(int32_t)));
        // If either allocation fails, the code is not held.
        if (!codes) return;
        held.codes = codes;
        auto* mods =
            static_cast<int32_t*>(std::realloc(held.modifier_codes, grown * sizeof(int32_t)));
        if (!mods) return;
        held.modifier_codes = mods;
        held.capacity = static_cast<int32_t>(grown);
    }
    held.codes[held.count] = code;
    held.modifier_codes[held.count] = pending_modifier_code;
    ++held.count;
    pending_modifier_code = 0;
}

void unhold(int32_t code) {
    int32_t i = find_held(code);
    if (i < 0) return;
    // Later entries shift down, keeping press order; a code that is not held is ignored.
    for (int32_t j = i + 1; j < held.count; ++j) {
        held.codes[j - 1] = held.codes[j];
        held.modifier_codes[j - 1] = held.modifier_codes[j];
    }
    --held.count;
}

// The keypad's scan codes for n = 0-9 and '.', the order of the navigation pseudo-keys.
constexpr int32_t KEYPAD_NAVIGATION_SCANS[11] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73, 83};

bool is_keypad_code(int32_t code) {
    return code >= KEY_KEYPAD_0 && code <= KEY_KEYPAD_ENTER;
}
bool is_navigation_code(int32_t code) {
    return code >= KEY_NAV_INSERT && code <= KEY_NAV_DELETE;
}

// The same key on the other half of the keyboard (main block against keypad); 0 for none.
int32_t twin_of(int32_t code) {
    // Example: KEY_KEYPAD_0 reads row 512, whose Num Lock column is 48, so its twin is '0'.
    if (is_keypad_code(code)) {
        int32_t n = code - KEY_KEYPAD_0;
        return keystroke_row(KEYPAD_ROWS + n).result[VARIANT_KEYPAD];
    }
    // Example: KEY_NAV_INSERT maps to 82 << 8 = 0x5200.
    if (is_navigation_code(code)) return KEYPAD_NAVIGATION_SCANS[code - KEY_NAV_INSERT] << 8;
    switch (code) {
        case 13:
            return KEY_KEYPAD_ENTER;
        case '*':
            return KEY_KEYPAD_STAR;
        case '+':
            return KEY_KEYPAD_PLUS;
        case '-':
            return KEY_KEYPAD_MINUS;
        case '.':
            return KEY_KEYPAD_POINT;
        case '/':
            return KEY_KEYPAD_SLASH;
        default:
            break;
    }
    if (code >= '0' && code <= '9') return KEY_KEYPAD_0 + (code - '0');
    // Only codes with a zero low byte qualify. Example: 0x4700 has scan 71, found at index 7,
    // giving KEY_NAV_INSERT + 7.
    if (code >= 256 && code <= 0xFFFF && (code & 0xFF) == 0) {
        for (int32_t n = 0; n < 11; ++n)
            if (KEYPAD_NAVIGATION_SCANS[n] == code >> 8) return KEY_NAV_INSERT + n;
    }
    return 0;
}

bool is_down(int32_t code) {
    if (is_held(code)) return true;
    int32_t twin = twin_of(code);
    return twin != 0 && is_held(twin);
}

bool shift_down() {
    return is_down(KEY_LEFT_SHIFT) || is_down(KEY_RIGHT_SHIFT);
}
bool ctrl_down() {
    return is_down(KEY_LEFT_CTRL) || is_down(KEY_RIGHT_CTRL);
}
bool alt_down() {
    return is_down(KEY_LEFT_ALT) || is_down(KEY_RIGHT_ALT);
}

void store_flag_byte(uint32_t address, uint8_t value) {
    // The write goes through std::atomic_ref with relaxed order: the store is atomic but is not
    // ordered against other memory.
    std::atomic_ref<uint8_t>(conventional_memory[address]).store(value, std::memory_order_relaxed);
}

uint8_t bit(bool on, int n) {
    return on ? static_cast<uint8_t>(1u << n) : 0;
}

void update_flags() {
    // Each call rewrites all three bytes from the held set alone. Either Ctrl or Alt sets the
    // shared bit in the first byte, while the second byte holds only the left keys and the third
    // only the right.
    bool right_ctrl = is_down(KEY_RIGHT_CTRL), left_ctrl = is_down(KEY_LEFT_CTRL);
    bool right_alt = is_down(KEY_RIGHT_ALT), left_alt = is_down(KEY_LEFT_ALT);
    store_flag_byte(BIOS_FLAGS_0,
                    bit(is_down(KEY_RIGHT_SHIFT), 0) | bit(is_down(KEY_LEFT_SHIFT), 1) |
                        bit(left_ctrl || right_ctrl, 2) | bit(left_alt || right_alt, 3) |
                        bit(is_down(KEY_SCROLL_LOCK_ON), 4) | bit(is_down(KEY_NUM_LOCK), 5) |
                        bit(is_down(KEY_CAPS_LOCK), 6) | bit(is_down(KEY_INSERT_MODE_ON), 7));
    store_flag_byte(BIOS_FLAGS_1, bit(left_ctrl, 0) | bit(left_alt, 1) |
                                      bit(is_down(KEY_SYSREQ), 2) | bit(is_down(KEY_PAUSE), 3) |
                                      bit(is_down(KEY_SCROLL_LOCK), 4) |
                                      bit(is_down(KEY_INSERT), 7));
    store_flag_byte(BIOS_FLAGS_2, bit(right_ctrl, 0) | bit(right_alt, 1) | bit(true, 4));
}

// The scan code of a lock or modifier key; 0 for other codes.
int32_t modifier_scan_code(int32_t code) {
    // Both Ctrl keys share scan 29 and both Alt keys share scan 56, so the scan-code ring cannot
    // tell left from right.
    switch (code) {
        case KEY_LEFT_SHIFT:
            return 42;
        case KEY_RIGHT_SHIFT:
            return 54;
        case KEY_LEFT_CTRL:
        case KEY_RIGHT_CTRL:
            return 29;
        case KEY_LEFT_ALT:
        case KEY_RIGHT_ALT:
            return 56;
        case KEY_NUM_LOCK:
            return 69;
        case KEY_CAPS_LOCK:
            return 58;
        case KEY_SCROLL_LOCK:
            return 70;
        default:
            return 0;
    }
}

bool is_modifier_or_lock(int32_t code) {
    return modifier_scan_code(code) != 0;
}

// The keystroke-table row of a code: characters by code, keypad and navigation codes by their
// keypad row, extended codes by 256 + scan code; -1 for codes without a row.
int32_t row_of(int32_t code) {
    // Keypad and navigation codes are tested before the extended range, so they get their keypad
    // row whatever their value. Example: 'a' gives row 97, and 0x3B00 gives 256 + 59 = 315.
    // KEY_NAV_INSERT + n shares row 512 + n with keypad digit n.
    if (code >= 0 && code <= 255) return code;
    if (is_keypad_code(code)) return KEYPAD_ROWS + (code - KEY_KEYPAD_0);
    if (is_navigation_code(code)) return KEYPAD_ROWS + (code - KEY_NAV_INSERT);
    if (code >= 256 && code <= 0xFFFF) return EXTENDED_ROWS + (code >> 8);
    return -1;
}

// The value the key-hit queue records: keypad codes become the keys' characters or extended
// codes, flagged as keypad keys.
KeyHit key_hit_of(int32_t code) {
    // Example: keypad 7 records 55 ('7'), while the navigation code at the same index records that
    // row's plain 0x4700. Both are flagged as keypad keys.
    if (is_keypad_code(code)) return {keystroke_row(row_of(code)).result[VARIANT_KEYPAD], 1};
    if (is_navigation_code(code)) return {keystroke_row(row_of(code)).result[VARIANT_PLAIN], 1};
    return {code, 0};
}

void buffer_key(int32_t character, int32_t scan_code) {
    put_key_in_buffer(static_cast<uint8_t>(character), static_cast<uint8_t>(scan_code));
}

// Buffers the variant's result v: (0, v >> 8) for an extended result, else (v, scan).
void buffer_result(int32_t v, int32_t scan) {
    if (v == 0) return;
    // Examples: 0x3B00 buffers (0, 0x3B), 'a' buffers ('a', scan), and Ctrl+2's 0x0300 buffers (0,
    // 3).
    if (v >= 256)
        buffer_key(0, v >> 8);
    else
        buffer_key(v, scan);
}

void toggle_held(int32_t code) {
    if (is_held(code))
        unhold(code);
    else
        hold(code);
}

void request_exit(uint32_t trapped_bit) {
    // With exit trapping on, the trapped bit is only recorded for the program to see: press passes
    // 1 for Alt+F4 and 2 for the break keys. Otherwise a stop is requested. The runtime loop is
    // woken either way.
    if (exit_trapping.load() != 0)
        exit_request.fetch_or(trapped_bit);
    else
        stop_requested.store(1);
    wake_runtime_loop();
}

void translate_press(int32_t code, bool insert_repeat, bool scroll_lock_repeat) {
    // Precedence is Alt over Ctrl over Shift. Example: Ctrl+Shift+'a' uses the Ctrl column and
    // buffers 1.
    bool shift = shift_down(), ctrl = ctrl_down(), alt = alt_down();
    if (code >= 0 && code <= 255) {
        const KeystrokeRow& row = keystroke_row(code);
        // A character with no table row is buffered as that character with scan 0, and no scan
        // code is queued.
        if (row.scan == 0) {
            buffer_key(code, 0);
            return;
        }
        push_scan_code(&scan_codes, static_cast<uint8_t>(row.scan));
        int32_t variant = shift ? VARIANT_SHIFT : VARIANT_PLAIN;
        if (ctrl) variant = VARIANT_CTRL;
        if (alt) variant = VARIANT_ALT;
        buffer_result(row.result[variant], row.scan);
        return;
    }
    int32_t row_index = row_of(code);
    if (row_index >= 0) {
        const KeystrokeRow& row = keystroke_row(row_index);
        // An extended code whose row is all zero is buffered as (0, code >> 8), with no scan code
        // queued.
        if (row.result[VARIANT_PLAIN] == 0) {
            buffer_key(0, code >> 8);
            return;
        }
        push_scan_code(&scan_codes, static_cast<uint8_t>(row.scan));
        // The toggle happens only on a fresh press with no modifier held; a held Insert's repeats
        // do not flip it back.
        if (code == KEY_INSERT && !insert_repeat && !shift && !ctrl && !alt) {
            toggle_held(KEY_INSERT_MODE_ON);
            update_flags();
        }
        int32_t variant = shift ? VARIANT_SHIFT : VARIANT_PLAIN;
        // Only keypad codes use the keypad columns. Example: keypad 0 gives '0' (48), and with
        // Shift 0x5200; the navigation code on the same row gives 0x5200 plain and 48 with Shift.
        if (is_keypad_code(code)) variant = shift ? VARIANT_KEYPAD_SHIFT : VARIANT_KEYPAD;
        if (ctrl) variant = VARIANT_CTRL;
        if (alt) variant = VARIANT_ALT;
        buffer_result(row.result[variant], row.scan);
        return;
    }
    // Lock and modifier keys (and other codes above the extended range) buffer nothing.
    int32_t scan = modifier_scan_code(code);
    if (scan != 0) push_scan_code(&scan_codes, static_cast<uint8_t>(scan));
    // Ctrl+Scroll Lock is a break in press and returns before reaching here, and a held key's
    // repeats do not toggle.
    if (code == KEY_SCROLL_LOCK && !scroll_lock_repeat && !ctrl) toggle_held(KEY_SCROLL_LOCK_ON);
    update_flags();
}

void press(int32_t code) {
    // 0 is stored as KEY_ZERO, and release does the same, so its press and release pair up.
    if (code == 0) code = KEY_ZERO;
    // Both are read before hold, since afterwards they would always be true for Insert and Scroll
    // Lock themselves.
    bool insert_repeat = is_held(KEY_INSERT);
    bool scroll_lock_repeat = is_held(KEY_SCROLL_LOCK);
    // The key is held before the special cases, so a break, pause or fullscreen key still gets
    // unheld by its release, and a Ctrl press counts toward its own check.
    hold(code);

    bool ctrl = ctrl_down();
    if (code == KEY_BREAK || ((code == KEY_SCROLL_LOCK || code == KEY_BREAK_ALTERNATIVE) && ctrl)) {
        request_exit(2);
        return;
    }
    if (code == KEY_F4 && alt_down()) {
        request_exit(1);
        return;
    }
    if (code == KEY_PAUSE || (code == KEY_NUM_LOCK && ctrl)) {
        paused.store(1);
        event_pending.store(1);
        return;
    }
    // The key that ends the pause stays held but records no key hit and buffers nothing.
    if (paused.load() != 0) {  // the key that ends a pause is used up
        paused.store(0);
        return;
    }
    if (code == 13 && alt_down()) {
        cycle_fullscreen();
        return;
    }
    KeyHit hit = key_hit_of(code);
    // The key hit is recorded before translation and includes modifier and lock keys, whose
    // translation buffers nothing.
    push_key_hit(&key_hits, hit.value, hit.keypad);
    translate_press(code, insert_repeat, scroll_lock_repeat);
}

void release(int32_t code) {
    if (code == 0) code = KEY_ZERO;
    // Runs even for a code that was never held, which still records a release hit.
    unhold(code);
    KeyHit hit = key_hit_of(code);
    push_key_hit(&key_hits, -hit.value, hit.keypad);
    int32_t scan = modifier_scan_code(code);
    // The release byte is the scan plus 128. Example: 'a' (scan 30) queues 158, and a code with
    // neither a modifier scan nor a row queues nothing.
    if (scan == 0 && row_of(code) >= 0) scan = keystroke_row(row_of(code)).scan;
    if (scan != 0) push_scan_code(&scan_codes, static_cast<uint8_t>(scan + 128));
    // Only modifier, lock and Insert releases refresh the flag bytes.
    if (is_modifier_or_lock(code) || code == KEY_INSERT) update_flags();
}

}  // namespace

// Each delivery wakes a line editor waiting for a key, after the key lock is released.
void key_press(int32_t code) {
    {
        std::lock_guard<std::mutex> guard(key_lock);
        press(code);
    }
    wake_key_waiter();
}

void key_release(int32_t code) {
    {
        std::lock_guard<std::mutex> guard(key_lock);
        release(code);
    }
    wake_key_waiter();
}

void press_modifier_key(int32_t code) {
    {
        std::lock_guard<std::mutex> guard(key_lock);
        // The offset from MODIFIER_CODE_BASE becomes the modifier code stored with this key when
        // press holds it.
        pending_modifier_code = code - MODIFIER_CODE_BASE;
        press(code);
    }
    wake_key_waiter();
}

void release_modifier_key(int32_t code) {
    {
        std::lock_guard<std::mutex> guard(key_lock);
        pending_modifier_code = code - MODIFIER_CODE_BASE;
        release(code);
    }
    wake_key_waiter();
}

int32_t key_is_down(int32_t code) {
    std::lock_guard<std::mutex> guard(key_lock);
    return is_down(code) ? 1 : 0;
}

void hold_key(int32_t code) {
    std::lock_guard<std::mutex> guard(key_lock);
    hold(code);
}

void unhold_key(int32_t code) {
    std::lock_guard<std::mutex> guard(key_lock);
    unhold(code);
}

void update_bios_key_flags() {
    std::lock_guard<std::mutex> guard(key_lock);
    update_flags();
}

// Counts reads that found the key buffer empty.
std::atomic<uint64_t> empty_key_reads{0};

RtString* read_key() {
    // A pending error makes every read return an empty string without touching the buffer.
    if (pending_error.load() != 0) return string_temp_from_literal(nullptr, 0);
    sleep_ms(0);  // callers poll in loops; let the other threads run
    uint8_t character = 0, scan_code = 0;
    if (!take_key_from_buffer(&character, &scan_code)) {
        empty_key_reads.fetch_add(1, std::memory_order_release);
        return string_temp_from_literal(nullptr, 0);
    }
    // One byte for a character, including a (0, 0) entry. An extended key gives two bytes, 0 then
    // its scan code, e.g. 0 and 0x3B.
    if (character != 0 || scan_code == 0) {
        RtString* s = string_new(1, true);
        s->data[0] = character;
        return s;
    }
    RtString* s = string_new(2, true);
    s->data[0] = 0;
    s->data[1] = scan_code;
    return s;
}

bool take_key_hit(int32_t* value, int32_t* keypad) {
    std::lock_guard<std::mutex> guard(key_lock);
    KeyHit hit{};
    // The outputs are written only when a hit was taken.
    if (!pop_key_hit(&key_hits, &hit)) return false;
    *value = hit.value;
    *keypad = hit.keypad;
    return true;
}

bool take_scan_code(uint8_t* code) {
    std::lock_guard<std::mutex> guard(key_lock);
    return pop_scan_code(&scan_codes, code);
}

int32_t held_key_count() {
    std::lock_guard<std::mutex> guard(key_lock);
    return held.count;
}

int32_t held_key_modifier_code(int32_t code) {
    std::lock_guard<std::mutex> guard(key_lock);
    int32_t i = find_held(code);
    // Gives -1 for a code that is not held.
    return i < 0 ? -1 : held.modifier_codes[i];
}

void reset_keyboard() {
    std::lock_guard<std::mutex> guard(key_lock);
    // Frees both arrays, so the next hold allocates from scratch, and empties the rings and the
    // key buffer.
    std::free(held.codes);
    std::free(held.modifier_codes);
    held = {nullptr, nullptr, 0, 0};
    pending_modifier_code = 0;
    clear_key_hit_queue(&key_hits);
    clear_scan_code_queue(&scan_codes);
    reset_key_buffer();
}
