/*
 * A raise stays pending until the next wait lowers it. A raise that comes before the wait starts
 * therefore ends that wait at once instead of being lost.
 */
#include "platform/wake_signal.h"

#include <chrono>

#include "platform/time.h"

bool wait_for_wake(WakeSignal& signal, int64_t ms) {
    // Scaled like sleep_ms, so sped-up runs wait proportionally shorter.
    const auto us = static_cast<int64_t>(static_cast<double>(ms) * 1000.0 / time_scale());
    std::unique_lock<std::mutex> guard(signal.lock);
    const bool raised = signal.raised_event.wait_for(guard, std::chrono::microseconds(us),
                                                     [&] { return signal.raised; });
    signal.raised = false;
    return raised;
}

void raise_wake(WakeSignal& signal) {
    {
        std::lock_guard<std::mutex> guard(signal.lock);
        signal.raised = true;
    }
    signal.raised_event.notify_all();
}
