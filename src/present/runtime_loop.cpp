#include "present/runtime_loop.h"

#include <atomic>

#include "core/clock.h"
#include "core/display_words.h"
#include "core/event_timers.h"
#include "core/memory.h"
#include "core/stop.h"
#include "input/key_wake.h"
#include "input/lock_keys.h"
#include "platform/key_state.h"
#include "platform/process.h"
#include "platform/time.h"
#include "present/frame_producer.h"
#include "present/frame_slots.h"
#include "present/produce_clock.h"

namespace {
constexpr size_t BIOS_TICK_COUNTER = 0x46C;

[[noreturn]] void stop() {
    // The timer thread and a line editor waiting for a key must notice shutting_down as soon
    // as the stop sequence sets it.
    keep_timer_thread_awake();
    wake_key_waiter();
    run_stop_sequence();
}
}  // namespace

uint32_t bios_ticks_of(uint32_t day_ms) {
    return static_cast<uint32_t>(static_cast<double>(day_ms) * 0.0182) & 0xFFFFFF;
}

void store_bios_ticks(uint32_t ticks) {
    for (int i = 0; i < 3; ++i) {
        std::atomic_ref<uint8_t>(conventional_memory[BIOS_TICK_COUNTER + i])
            .store(static_cast<uint8_t>(ticks >> (8 * i)), std::memory_order_relaxed);
    }
}

bool run_produce_step(int& produce_toggle) {
    produce_toggle ^= 1;
    if (produce_toggle != 1) return false;
    if (auto_display.load() != 0) produce_frame();
    note_produce_tick();
    blink_ticks.fetch_add(1);
    return true;
}

void runtime_loop() {
    name_current_thread("runtime loop");
    int produce_toggle = 0;
    for (;;) {
        if (exit_requested_untrapped()) stop();
        store_bios_ticks(bios_ticks_of(time_of_day_ms()));
        // Two iterations of 15 ms and the 1 ms of the emulated vertical retrace (no retrace
        // indicators are emulated; nothing reads them) in one wait: the produce tick and the
        // lock-key upkeep each still come every 32 ms, with half the wake-ups. A close or stop
        // request ends the wait at once, so neither is noticed later than before.
        wait_for_runtime_loop_wake(2 * (15 + 1));
        if (exit_requested_untrapped() || stop_requested.load()) stop();
        run_produce_step(produce_toggle);  // the produce tick
        run_produce_step(produce_toggle);  // flips the toggle back: the other iteration
        synchronise_lock_keys_with(query_lock_toggles());
    }
}
