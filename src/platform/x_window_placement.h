// Where the window starts on the screen.
#pragma once

// True when a window manager runs on the display's default screen (a Display*): it owns the
// screen's WM_Sn selection or announces itself through _NET_SUPPORTING_WM_CHECK. Without one,
// nobody places a new window and it stays where the window library put it.
bool window_manager_present(void* display);
