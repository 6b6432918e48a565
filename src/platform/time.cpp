/*
 * Measures a steady clock from a start point fixed at static initialisation and applies one shared
 * speed factor. monotonic_us multiplies the elapsed microseconds by the factor, and sleep_ms
 * divides the requested time by it. The factor is a relaxed atomic, so a change takes effect at
 * the next reading.
 */
#include "platform/time.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
const Clock::time_point process_start = Clock::now();
std::atomic<double> scale{1.0};
}  // namespace

int64_t monotonic_us() {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - process_start);
    double s = scale.load(std::memory_order_relaxed);
    // At the usual scale the integer count is returned without a round trip through double.
    if (s == 1.0) return us.count();
    return static_cast<int64_t>(static_cast<double>(us.count()) * s);
}

void sleep_ms(int64_t ms) {
    if (ms <= 0) {
        std::this_thread::yield();
        return;
    }
    double s = scale.load(std::memory_order_relaxed);
    // For example, 10 ms at scale 4 sleeps 2500 us. The floor of 1 us keeps a very large scale
    // from producing a zero-length sleep.
    auto us = static_cast<int64_t>(static_cast<double>(ms) * 1000.0 / s);
    std::this_thread::sleep_for(std::chrono::microseconds(us < 1 ? 1 : us));
}

void set_time_scale(double s) {
    // Non-positive, NaN and huge factors are ignored, so the divisions never see zero.
    if (s > 0 && s < 1e6) scale.store(s, std::memory_order_relaxed);
}

double time_scale() {
    return scale.load(std::memory_order_relaxed);
}
