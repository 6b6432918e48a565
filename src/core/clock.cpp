/*
 * Gives millisecond clocks based on the platform's monotonic microseconds, a time of day that
 * counts on from the reference taken at start-up, and a delay that sleeps in short steps so that
 * checkpoints keep running while it waits.
 */
#include "core/clock.h"

#include <cmath>

#include "core/errors.h"
#include "platform/time.h"

int32_t clock_ms_at_start = 0;
int32_t day_ms_at_start = 0;

int64_t clock_ms() {
    return monotonic_us() / 1000;
}

uint32_t time_of_day_ms() {
    // The unsigned sums may wrap, and the remainder keeps the result within one day, from 0 to
    // 86399999.
    uint32_t t = static_cast<uint32_t>(clock_ms()) - static_cast<uint32_t>(clock_ms_at_start) +
                 static_cast<uint32_t>(day_ms_at_start);
    return t % 86400000u;
}

void delay_seconds(double s) {
    double t0 = static_cast<double>(clock_ms());
    if (pending_error.load() != 0) return;
    if (s < 0 || s > 2147483.647) {
        raise_error(5);
        return;
    }
    double target = s * 1000.0;
    double now = t0;
    for (;;) {
        double prev = now;
        now = static_cast<double>(clock_ms());
        double elapsed = now - t0;
        // If the clock is seen going backwards, t0 moves so that the elapsed time keeps its last
        // value. For a 25 ms target the loop sleeps 9 ms at elapsed 0, 9 ms at 9, then the last 7
        // ms at 18.
        if (elapsed < 0) {
            t0 = now - (prev - t0);
            elapsed = now - t0;
        }
        // A NaN target compares false here and in every test below, ending the delay at once.
        if (!(elapsed < target)) return;
        double rest = std::trunc(target - elapsed);
        int64_t remaining = static_cast<int64_t>(rest);
        if (remaining == 0) remaining = 1;
        if (remaining <= 9) {
            sleep_ms(remaining);
            return;
        }
        sleep_ms(9);
        run_checkpoint(0, 0, nullptr);
    }
}
