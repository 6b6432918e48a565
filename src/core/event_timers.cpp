/*
 * Holds the event timer table and the timer thread that scans it. The thread fires timers by
 * setting their pending state and event_pending, and the program thread's checkpoint then calls
 * their handlers by number through the handler table. Writers stop the scanning through
 * event_timer_lock: they store 1, and the thread answers 2 and does not scan until the lock is set
 * back to 0.
 */
#include "core/event_timers.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/stop.h"
#include "platform/process.h"
#include "platform/time.h"
#include "platform/wake_signal.h"

EventTimer event_timers[EVENT_TIMER_COUNT];
std::atomic<int32_t> event_timer_lock{0};

namespace {
EventHandler handlers[MAX_EVENT_HANDLERS];
WakeSignal timer_wake;
std::atomic<bool> timer_stays_awake{false};
}  // namespace

void init_event_timers() {
    EventTimer& t = event_timers[0];
    t.in_use = 1;
    t.handler = 0;
    t.switched_on = 0;
    t.pending.store(0);
    t.interval = 0;
    t.reference = 0;
}

void scan_event_timers(double now) {
    for (EventTimer& t : event_timers) {
        // A lock request that arrives between two entries stops the scan at once.
        if (event_timer_lock.load() == 1) return;
        if (!t.in_use || t.handler == 0 || !t.switched_on || t.pending.load() != 0) continue;
        if (!(now - t.reference > t.interval)) continue;
        // A timer whose reference is still 0 starts its interval on this scan and does not fire.
        if (t.reference == 0) {
            t.reference = now;
            continue;
        }
        t.reference += t.interval;
        // With interval 1 and reference 10, a scan at 11.2 moves the reference to 11 and fires. At
        // 13.5 the reference would be 11, still 2.5 behind, so it is set to 13.5 and missed
        // intervals are not fired.
        if (now - t.reference >= t.interval || t.reference - now >= t.interval) t.reference = now;
        t.pending.store(1);
        event_pending.store(1);
    }
}

bool event_timers_can_fire() {
    for (const EventTimer& t : event_timers) {
        if (t.in_use && t.handler != 0 && t.switched_on) return true;
    }
    return false;
}

void wake_timer_thread() {
    raise_wake(timer_wake);
}

void keep_timer_thread_awake() {
    timer_stays_awake.store(true);
    raise_wake(timer_wake);
}

void timer_thread_main() {
    name_current_thread("timer");
    for (;;) {
        int32_t lock = event_timer_lock.load();
        // Answers a lock request. While the lock is 2 no scan runs and the thread looks again
        // every millisecond.
        if (lock == 1) {
            event_timer_lock.store(2);
        } else if (lock == 0) {
            scan_event_timers(static_cast<double>(clock_ms()) * 0.001);
            // A lock request that arrived during the scan is answered at once.
            if (event_timer_lock.load() == 1) continue;
        }
        // While the table is locked the writer's release is watched for every millisecond.
        const bool idle = lock == 0 && !event_timers_can_fire() && !timer_stays_awake.load();
        if (idle) {
            wait_for_wake(timer_wake, TIMER_IDLE_LOOK_MS);
        } else {
            sleep_ms(1);
        }
        if (shutting_down.load()) {
            parked_threads.fetch_or(PARKED_TIMER);
            return;
        }
    }
}

void register_event_handler(int32_t number, EventHandler handler) {
    // Number 0 and numbers outside the table are ignored, and a null handler leaves the number
    // with no call.
    if (number > 0 && number < MAX_EVENT_HANDLERS) handlers[number] = handler;
}

void call_event_handler(int32_t number) {
    if (number > 0 && number < MAX_EVENT_HANDLERS && handlers[number]) handlers[number]();
}
