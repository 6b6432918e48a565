// Connections to the X server that the platform layer opens for itself and keeps for the life
// of the process. Only for use inside src/platform.
#pragma once

#include <X11/Xlib.h>

// XOpenDisplay(nullptr) for a connection that survives the loss of the server: Xlib is told
// not to end the process when the connection breaks, the connection is marked lost instead.
// Installs the process-wide error handlers first. nullptr when no display can be opened.
// Such a connection is never closed.
Display* open_own_display();

// True once the server connection of d (opened by open_own_display) has broken; d must then
// not be used for anything any more.
bool own_display_lost(Display* d);
