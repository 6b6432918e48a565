// The two notifications the window system layer gives from below the window library: raw key
// scan codes (keyboard-message hook) and the events the library does not pass on (runtime
// event hook). Window thread only.
#pragma once

#include <cstdint>

constexpr int32_t RUNTIME_EVENT_CLOSE = 1;
constexpr int32_t RUNTIME_EVENT_KEY = 2;

// A raw key down (+1) or up (-1) with its 9-bit scan code: the keyboard device's newest
// snapshot gets that button down or up when it does not show it so already.
void keyboard_message_hook(int32_t scan_code, int32_t direction);

// A close request (kind 1) asks for the exit; the Pause and Break keys (kind 2, codes 100019
// and 100318) are pressed (+1) or released. 0 when handled, -1 for another kind or code.
int32_t runtime_event_hook(int32_t kind, int32_t code, int32_t direction);
