/*
 * Chains a wire-to-event converter for ClientMessage onto one connection. Each such event first
 * goes through whatever converter was there before. A window-deletion request is then answered by
 * running the stored callback and discarding the event. The atom and the callback are stored
 * before the converter is registered, so the filter never sees them unset.
 */
#include "platform/x_close_filter.h"

#include <X11/Xlib.h>
// Xlibint.h is the only public home of XESetWireToEvent; it defines min and max.
#include <X11/Xlibint.h>
#undef min
#undef max

#include <atomic>

namespace {
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
WireToEvent previous_converter = nullptr;
std::atomic<void (*)()> close_callback{nullptr};
Atom delete_window_atom = 0;

Bool filter_client_message(Display* display, XEvent* event, xEvent* wire) {
    // Calling the earlier converter keeps the normal decoding of the event intact.
    Bool keep = previous_converter ? previous_converter(display, event, wire) : True;
    if (keep && event->type == ClientMessage &&
        static_cast<Atom>(event->xclient.data.l[0]) == delete_window_atom) {
        if (auto cb = close_callback.load()) cb();
        return False;  // dropped: the window library never sees the request
    }
    return keep;
}
}  // namespace

void install_close_filter(void* display_handle, void (*on_close)()) {
    auto* display = static_cast<Display*>(display_handle);
    if (!display) return;
    close_callback.store(on_close);
    delete_window_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // The connection's converter table is changed under the display lock, against concurrent event
    // reading.
    XLockDisplay(display);
    previous_converter = XESetWireToEvent(display, ClientMessage, filter_client_message);
    XUnlockDisplay(display);
}
