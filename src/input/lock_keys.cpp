/*
 * Turns the system's lock and modifier state into held-key entries. At start-up, each lock that is
 * on and each key that is held is reported as a press. Later, the upkeep presses or releases
 * Scroll Lock, Caps Lock and Num Lock wherever the held-key list and the system's toggles differ,
 * and recomputes the BIOS flags after each change.
 */
#include "input/lock_keys.h"

#include "input/key_buffer.h"
#include "input/key_codes.h"
#include "input/keyboard.h"

void report_initial_key_states(const LockKeyState& s) {
    // Scroll Lock's on state goes in through hold_key, without the pending modifier code that the
    // presses below set.
    if (s.scroll_lock_on) hold_key(KEY_SCROLL_LOCK_ON);
    struct Report {
        bool condition;
        int32_t code;
    };
    const Report reports[] = {
        {s.scroll_lock_held, KEY_SCROLL_LOCK}, {s.left_shift_held, KEY_LEFT_SHIFT},
        {s.right_shift_held, KEY_RIGHT_SHIFT}, {s.left_ctrl_held, KEY_LEFT_CTRL},
        {s.right_ctrl_held, KEY_RIGHT_CTRL},   {s.left_alt_held, KEY_LEFT_ALT},
        {s.right_alt_held, KEY_RIGHT_ALT},     {s.caps_lock_on, KEY_CAPS_LOCK},
        {s.num_lock_on, KEY_NUM_LOCK},
    };
    for (const Report& r : reports)
        if (r.condition) press_modifier_key(r.code);
    update_bios_key_flags();
    reset_key_buffer();
}

namespace {
void synchronise_lock(bool on, int32_t code) {
    bool held = key_is_down(code) != 0;
    // When the list and the toggle agree, nothing changes, so the flags are recomputed only after
    // a real change.
    if (on == held) return;
    if (held)
        release_modifier_key(code);
    else
        press_modifier_key(code);
    update_bios_key_flags();
}
}  // namespace

void synchronise_lock_keys_with(const LockKeyState& s) {
    if (s.scroll_lock_on != (key_is_down(KEY_SCROLL_LOCK_ON) != 0)) {
        if (s.scroll_lock_on)
            hold_key(KEY_SCROLL_LOCK_ON);
        else
            unhold_key(KEY_SCROLL_LOCK_ON);
        update_bios_key_flags();
    }
    synchronise_lock(s.caps_lock_on, KEY_CAPS_LOCK);
    synchronise_lock(s.num_lock_on, KEY_NUM_LOCK);
}

void synchronise_lock_keys() {
    synchronise_lock_keys_with(query_lock_key_state());
}
