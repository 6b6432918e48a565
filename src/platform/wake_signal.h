// A flag that one thread raises to end another thread's timed wait early, so that a thread
// with nothing to do can wait long without being late for the events that matter.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

struct WakeSignal {
    std::mutex lock;
    std::condition_variable raised_event;
    bool raised = false;
};

// Waits until the signal is raised or ms milliseconds of (scaled, see sleep_ms) time have
// passed, then lowers it. True when it was raised.
bool wait_for_wake(WakeSignal& signal, int64_t ms);
void raise_wake(WakeSignal& signal);
