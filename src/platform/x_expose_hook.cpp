#include "platform/x_expose_hook.h"

#include <X11/Xlib.h>
// Xlibint.h is the only public home of XESetWireToEvent; it defines min and max.
#include <X11/Xlibint.h>
#undef min
#undef max

#include <atomic>

#include "platform/x_frame_wake.h"

namespace {
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
WireToEvent previous_converter = nullptr;
std::atomic<void (*)()> expose_callback{nullptr};

Bool note_expose(Display* display, XEvent* event, xEvent* wire) {
    Bool keep = previous_converter ? previous_converter(display, event, wire) : True;
    // A frame wake only asks for the redraw the library makes for every Expose.
    if (keep && event->type == Expose && !is_frame_wake(event)) {
        if (auto cb = expose_callback.load()) cb();
    }
    return keep;  // the library still handles the event as usual
}
}  // namespace

void install_expose_hook(void* display_handle, void (*on_expose)()) {
    auto* display = static_cast<Display*>(display_handle);
    if (!display) return;
    expose_callback.store(on_expose);
    XLockDisplay(display);
    previous_converter = XESetWireToEvent(display, Expose, note_expose);
    XUnlockDisplay(display);
}
