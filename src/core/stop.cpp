/*
 * Coordinates how the runtime loop is woken and stopped. A wake signal ends the loop's wait
 * between ticks. An atomic rest state tells wakers whether the loop may be resting. The stop flags
 * and run_stop_sequence end the process once both the program thread and the timer thread have
 * parked.
 */
#include "core/stop.h"

#include "core/errors.h"
#include "core/event_timers.h"
#include "core/file_numbers.h"
#include "platform/process.h"
#include "platform/time.h"
#include "platform/wake_signal.h"

namespace {
WakeSignal runtime_loop_wake;
}  // namespace

void wake_runtime_loop() {
    raise_wake(runtime_loop_wake);
}

bool wait_for_runtime_loop_wake(int64_t ms) {
    return wait_for_wake(runtime_loop_wake, ms);
}

namespace {
// The loop's rest: none, being decided (wakers already count it), or under way.
constexpr int32_t TICKING = 0;
constexpr int32_t DECIDING = 1;
constexpr int32_t RESTING = 2;
std::atomic<int32_t> runtime_loop_rest{TICKING};
}  // namespace

bool begin_runtime_loop_rest(bool (*may_rest)()) {
    // DECIDING is stored before may_rest runs, so a waker that changes something during the check
    // already sees a state other than TICKING and raises the wake.
    runtime_loop_rest.store(DECIDING, std::memory_order_seq_cst);
    const bool rests = may_rest();
    runtime_loop_rest.store(rests ? RESTING : TICKING, std::memory_order_seq_cst);
    return rests;
}

void end_runtime_loop_rest() {
    runtime_loop_rest.store(TICKING, std::memory_order_seq_cst);
}

bool runtime_loop_rests() {
    return runtime_loop_rest.load(std::memory_order_seq_cst) == RESTING;
}

void wake_resting_runtime_loop() {
    // Wakes the loop in both DECIDING and RESTING, so a change made while the loop is still
    // checking is not lost.
    if (runtime_loop_rest.load(std::memory_order_seq_cst) != TICKING) raise_wake(runtime_loop_wake);
}

std::atomic<uint8_t> stop_requested{0};
std::atomic<uint32_t> exit_request{0};
std::atomic<int32_t> exit_trapping{0};
std::atomic<uint8_t> shutting_down{0};
std::atomic<uint32_t> parked_threads{0};

bool exit_requested_untrapped() {
    return exit_request.load() != 0 && exit_trapping.load() == 0;
}

void run_stop_sequence() {
    shutting_down.store(1);
    event_pending.store(1);
    // An idle timer thread looks at shutting_down only every so often; wake it now.
    keep_timer_thread_awake();
    while (parked_threads.load() != (PARKED_PROGRAM | PARKED_TIMER)) sleep_ms(16);
    // Files are closed only after the program thread has parked, so it no longer works with their
    // descriptors.
    close_all_files();
    exit_process(0);
}
