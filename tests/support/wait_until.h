// Polling for a condition another thread makes true, for the tests that run threads.
#pragma once

#include <cstdint>

#include "platform/time.h"

// Polls cond every millisecond until it holds (true) or limit_ms have passed (false).
template <typename Cond>
bool wait_until(Cond cond, int64_t limit_ms = 5000) {
    const int64_t until = monotonic_us() + limit_ms * 1000;
    while (!cond()) {
        if (monotonic_us() > until) return false;
        sleep_ms(1);
    }
    return true;
}
