// Raw key events from the window library's own X connection. The library reports no Pause,
// Break, Scroll Lock, Caps Lock, Print or Menu key and never the physical key behind a
// callback; a converter hook on its connection sees every KeyPress and KeyRelease as Xlib reads
// it, a little ahead of the library's dispatch. Events are kept in read order, so each window
// callback can be matched with its raw event and the keys the library swallows are delivered
// in their place in the sequence.
//
// Everything here runs on the window thread: the converter inside Xlib (display lock held; it
// only records and calls the callbacks below, which must not call Xlib) and the rest from the
// window callbacks.
#pragma once

#include <cstdint>

#include "platform/raw_key.h"

// The runtime-event codes the hook delivers for the Pause key: Pause, or Break with Ctrl held.
constexpr int32_t HOOK_PAUSE_CODE = 100019;
constexpr int32_t HOOK_BREAK_CODE = 100318;
constexpr int32_t HOOK_KIND_KEY = 2;

struct KeyHookCallbacks {
    // Every raw key down (+1) and up (-1) of a key with a known scan code, as Xlib reads it.
    void (*on_scan_code)(int32_t scan_code, int32_t direction);
    // The Pause key in its place among the other keys: (HOOK_KIND_KEY, code, +1 or -1). An up is
    // delivered only after its down, with the code the down had.
    int32_t (*on_runtime_event)(int32_t kind, int32_t code, int32_t direction);
    // A raw Scroll Lock press that toggles the lock (not an auto-repeat); the X server keeps
    // no Scroll Lock state of its own.
    void (*on_scroll_lock_press)();
};

// display is the window library's Display*; call on the window thread after the window exists.
// Also makes a held key repeat its presses with a single release at the end.
void install_key_hook(void* display, const KeyHookCallbacks& callbacks);

// Called first in a keyboard or special-key callback: the raw event behind it. press says down
// or up, special whether it is the special-key callback, value its character or key number.
// Raw events read before it that the library did not report are delivered here, before the
// caller handles its own key. Returns known = false without a hook or a matching event.
RawKey take_raw_key_event(bool press, bool special, int32_t value);
// Called last in the same callback: delivers the unreported events that directly follow.
void finish_raw_key_event();
