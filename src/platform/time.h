// Monotonic time and sleeping, with an optional speed-up factor for the headless runner:
// with a time scale of N, the clock runs N times faster and every sleep is N times shorter.
#pragma once

#include <cstdint>

// Microseconds of (scaled) real time since the first call of any time function.
int64_t monotonic_us();
// Sleeps ms milliseconds of scaled time; 0 yields the processor.
void sleep_ms(int64_t ms);
void set_time_scale(double scale);
double time_scale();
