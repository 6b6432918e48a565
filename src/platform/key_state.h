// The lock and modifier keys as the X server sees them, for the keyboard's start-up report and
// its lock-key upkeep.
#pragma once

struct LockKeyState {
    bool caps_lock_on;
    bool num_lock_on;
    bool scroll_lock_on;
    bool scroll_lock_held;
    bool left_shift_held;
    bool right_shift_held;
    bool left_ctrl_held;
    bool right_ctrl_held;
    bool left_alt_held;
    bool right_alt_held;
};

// Asks the server on a connection of its own (opened on first use and kept); safe from any
// thread, needs no window and no focus. Caps Lock and Num Lock come from the keyboard
// indicators, the held flags from the key map. The server's keymap reports no Scroll Lock
// toggle, so scroll_lock_on is the state tracked by note_scroll_lock_press. Without a display
// (or once its connection is lost) everything the server would report is false.
LockKeyState query_lock_key_state();
// The same for the three lock toggles only (every held flag false), in a single request to the
// server: what the lock-key upkeep needs.
LockKeyState query_lock_toggles();

// Toggles the tracked Scroll Lock state, which starts off. The keyboard layer calls it for
// every raw Scroll Lock press that toggles the lock (not for auto-repeats).
void note_scroll_lock_press();
