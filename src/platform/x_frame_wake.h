// Lets another thread wake the window thread's event loop when a new frame is ready, so that
// the window thread can sleep while nothing new is there to show.
//
// The wake is an Expose event of zero size, sent to the window over a connection of its own:
// the window library answers any Expose with a redraw, the X server never reports an exposure
// of zero size, and the expose hook (x_expose_hook.h) leaves these out of the exposures it
// reports.
#pragma once

// Opens the connection for wakes of `window` (an X window id). Call once, on the window thread,
// after the window exists. False when no connection can be opened: no wakes are sent then.
bool start_frame_wakes(unsigned long window);
// True once start_frame_wakes succeeded and while its connection lasts.
bool frame_wakes_available();
// Sends one wake; nothing when wakes are not available. Any thread.
void send_frame_wake();

// True for an Expose event that is a frame wake (event is an XEvent*).
bool is_frame_wake(const void* event);
