// Tells when a window of the window library's connection has lost part of its contents.
//
// Without a compositor the X server keeps no pixels of a covered window: when a box over it
// goes away, the uncovered part is blank until the window is drawn again. The library asks for
// a redraw then, but through the same callback as every timed redraw request, so the renderer
// could not tell that this one must really draw. A converter hook on the library's connection
// sees each Expose event as Xlib reads it, just ahead of the library's own handling. Frame
// wakes (x_frame_wake.h) are Expose events too but are not reported.
#pragma once

// display is the window library's Display*; call on the window thread after the window
// exists. on_expose runs inside Xlib with its lock held: it may only set flags.
void install_expose_hook(void* display, void (*on_expose)());
