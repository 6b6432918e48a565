// The runtime's clocks and its blocking delay.
#pragma once

#include <cstdint>

// Milliseconds of real time since the process started (monotonic).
int64_t clock_ms();

extern int32_t clock_ms_at_start;
extern int32_t day_ms_at_start;

// Local time of day in milliseconds, derived from clock_ms and the start-up reference.
uint32_t time_of_day_ms();

// Pauses the program thread, running a checkpoint every 9 ms. Program thread only.
void delay_seconds(double seconds);
