// Turns the window manager's close request into a callback instead of letting the window
// library destroy the window.
#pragma once

// display is the window library's own connection (a Display*); on_close runs inside Xlib with
// its lock held, so it may only set flags.
void install_close_filter(void* display, void (*on_close)());
