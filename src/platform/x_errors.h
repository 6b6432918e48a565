// Process-wide handlers for X errors. Xlib's own handlers end the process with exit(), which
// would run the window library's clean-up under the window thread's feet.
#pragma once

// Installs the handlers for every connection of the process; calling it again does nothing.
// A protocol error is logged as one line on standard error and otherwise ignored.
// A lost server connection is logged as one line too. The platform layer's own connections
// (message boxes, key state) survive it: they are marked lost and fall back to their no-display
// behaviour. Any other connection (the window library's) cannot go on without its window, so
// the process ends there through exit_process(0).
void install_x_error_handlers();
