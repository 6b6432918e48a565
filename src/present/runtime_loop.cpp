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
// The longest rest: what nothing wakes the loop for (a lock key toggled by another client
// without a key event) is looked at least this often.
constexpr int64_t REST_GUARD_MS = 1000;

[[noreturn]] void stop() {
    // A line editor waiting for a key must notice shutting_down at once, so it is stored
    // before the editor is woken (the stop sequence stores it again and wakes the timer
    // thread).
    shutting_down.store(1);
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

// While the program waits for a key and its graphics frame cannot change, the ticks would only
// count: the loop waits until the wait ends, a key comes or the guard time is over, then
// counts the blink ticks and the unchanged frames it let pass and waits for the next tick at
// the old pace, so that a frame drawn after the rest comes exactly when it would have come
// without it.
void rest_while_frames_are_unchanged() {
    const int64_t from_us = last_produce_tick_us();
    wait_for_runtime_loop_wake(REST_GUARD_MS);
    end_runtime_loop_rest();
    if (exit_requested_untrapped() || stop_requested.load()) stop();
    const int64_t now_us = monotonic_us();
    const int64_t passed = now_us > from_us ? (now_us - from_us) / PRODUCE_PERIOD_US : 0;
    if (passed > 0) {
        blink_ticks.fetch_add(int32_t(passed));
        if (auto_display.load() != 0) count_skipped_frames(uint64_t(passed));
    }
    const int64_t next_us = from_us + (passed + 1) * PRODUCE_PERIOD_US;
    if (next_us > now_us) wait_for_runtime_loop_wake((next_us - now_us + 999) / 1000);
}

void runtime_loop() {
    name_current_thread("runtime loop");
    int produce_toggle = 0;
    for (;;) {
        if (exit_requested_untrapped()) stop();
        store_bios_ticks(bios_ticks_of(time_of_day_ms()));
        if (begin_runtime_loop_rest(frames_unchanged_while_quiet)) {
            rest_while_frames_are_unchanged();
        } else {
            // Two iterations of 15 ms and the 1 ms of the emulated vertical retrace (no
            // retrace indicators are emulated; nothing reads them) in one wait: the produce
            // tick and the lock-key upkeep each still come every 32 ms, with half the
            // wake-ups. A close or stop request ends the wait at once, so neither is noticed
            // later than before.
            wait_for_runtime_loop_wake(2 * (15 + 1));
        }
        if (exit_requested_untrapped() || stop_requested.load()) stop();
        run_produce_step(produce_toggle);  // the produce tick
        run_produce_step(produce_toggle);  // flips the toggle back: the other iteration
        notify_if_frame_waiting();
        synchronise_lock_keys_with(query_lock_toggles());
    }
}
