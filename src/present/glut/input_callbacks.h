// The window callbacks for keyboard and mouse, and the raw key hook beneath them.
#pragma once

// On the window thread right after the window is created: hooks the window library's X
// connection for raw key events (Pause, Break, scan codes, the physical key behind each
// callback) and turns on repeated presses with one release for held keys.
void install_input_hooks();

// Registers, in this order: keyboard, keyboard up, special, special up, mouse, motion, passive
// motion.
void register_input_callbacks();
// Registers the mouse wheel callback (after the reshape callback, as start-up lists them).
void register_wheel_callback();
