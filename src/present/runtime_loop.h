// The runtime loop thread: paces frame production, drives the text blink clock, keeps the lock
// keys in step with the system, keeps the BIOS tick counter current and runs the stop sequence.
#pragma once

#include <cstdint>

// Ticks of 1/18.2 s since midnight for a time of day in milliseconds (low three bytes kept).
uint32_t bios_ticks_of(uint32_t day_ms);
void store_bios_ticks(uint32_t ticks);

// Flips the produce toggle; on every second call (a produce tick) produces a frame while
// auto_display is non-zero and advances blink_ticks either way. True on a produce tick.
bool run_produce_step(int& produce_toggle);

[[noreturn]] void runtime_loop();
