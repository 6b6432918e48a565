/*
 * Turns the window layer's raw key and close notifications into keyboard snapshots, an exit
 * request, and Pause or Break key presses.
 */
#include "present/window_hooks.h"

#include "core/stop.h"
#include "input/key_codes.h"
#include "input/keyboard.h"
#include "present/device_states.h"

void keyboard_message_hook(int32_t scan_code, int32_t direction) {
    InputDevice* keyboard = registered_device(KEYBOARD_DEVICE);
    if (!keyboard || scan_code < 0 || scan_code >= keyboard->button_count) return;
    uint8_t want = direction > 0 ? 1 : 0;
    // An unchanged button adds no snapshot; a failed append drops the change.
    if (snapshot_button(keyboard, newest_snapshot(keyboard), scan_code) == want) return;
    uint8_t* s = append_snapshot(keyboard);
    if (s) set_snapshot_button(keyboard, s, scan_code, want);
}

int32_t runtime_event_hook(int32_t kind, int32_t code, int32_t direction) {
    if (kind == RUNTIME_EVENT_CLOSE) {
        exit_request.fetch_or(1);
        // Wakes the runtime loop so that its wait ends and it sees the exit request at once.
        wake_runtime_loop();
        return 0;
    }
    if (kind != RUNTIME_EVENT_KEY || (code != KEY_PAUSE && code != KEY_BREAK)) return -1;
    if (direction == 1)
        key_press(code);
    else
        key_release(code);
    return 0;
}
