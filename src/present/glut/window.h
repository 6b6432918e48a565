// The window: created through FreeGLUT on the initial thread, which then runs the event loop.
#pragma once

// Must run before any other window-system call of the process.
void prepare_window_system();
// Creates the 640 x 400 window titled "Untitled", registers the callbacks and enters the event
// loop. Exits with status 1 when the display mode is impossible. Never returns.
int run_window(int argc, char** argv);
