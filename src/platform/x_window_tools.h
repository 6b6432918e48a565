// Small X11 utilities for the test tools.
#pragma once

// Sends the window the window manager's close request (WM_DELETE_WINDOW); false on failure.
bool send_close_request(unsigned long window);
