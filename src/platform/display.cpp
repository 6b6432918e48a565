/*
 * Probes for an X display by opening one connection and closing it again.
 */
#include "platform/display.h"

#include <X11/Xlib.h>

bool display_reachable() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}
