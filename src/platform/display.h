// Whether an X display can be reached at all, asked before anything touches the window library
// so the program can say so in one clear line instead of a raw library error.
#pragma once

// True when XOpenDisplay(nullptr) succeeds; the probe connection is closed again.
bool display_reachable();
