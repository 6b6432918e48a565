/*
 * Detects a running window manager from either of two signs on the default screen: an owner of the
 * ICCCM WM_Sn selection, or a window that the EWMH _NET_SUPPORTING_WM_CHECK root property names.
 */
#include "platform/x_window_placement.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace {

bool supporting_wm_check_set(Display* d, Window root) {
    // True asks only for an existing atom; None means no client ever interned the name, so no
    // manager can have set the property.
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(d, root, check, 0, 1, False, XA_WINDOW, &type, &format,
                                    &count, &after, &data) == Success &&
                 type == XA_WINDOW && format == 32 && count == 1;
    if (data != nullptr) XFree(data);
    return found;
}

}  // namespace

bool window_manager_present(void* display) {
    Display* d = static_cast<Display*>(display);
    if (d == nullptr) return false;
    const int screen = DefaultScreen(d);
    // Screen 0 gives WM_S0.
    const std::string selection = "WM_S" + std::to_string(screen);
    Atom wm_selection = XInternAtom(d, selection.c_str(), False);
    if (wm_selection != None && XGetSelectionOwner(d, wm_selection) != None) return true;
    return supporting_wm_check_set(d, RootWindow(d, screen));
}
