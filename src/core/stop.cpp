#include "core/stop.h"

#include "core/errors.h"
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

void wait_for_runtime_loop_wake(int64_t ms) {
    wait_for_wake(runtime_loop_wake, ms);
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
    while (parked_threads.load() != (PARKED_PROGRAM | PARKED_TIMER)) sleep_ms(16);
    close_all_files();
    exit_process(0);
}
