#include "core/event_timers.h"

#include "core/errors.h"
#include "core/stop.h"
#include "input/clock.h"
#include "platform/time.h"

EventTimer event_timers[EVENT_TIMER_COUNT];
std::atomic<int32_t> event_timer_lock{0};

namespace {
EventHandler handlers[MAX_EVENT_HANDLERS];
}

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
        if (event_timer_lock.load() == 1) return;
        if (!t.in_use || t.handler == 0 || !t.switched_on || t.pending.load() != 0) continue;
        if (!(now - t.reference > t.interval)) continue;
        if (t.reference == 0) {
            t.reference = now;
            continue;
        }
        t.reference += t.interval;
        if (now - t.reference >= t.interval || t.reference - now >= t.interval) t.reference = now;
        t.pending.store(1);
        event_pending.store(1);
    }
}

void timer_thread_main() {
    for (;;) {
        int32_t lock = event_timer_lock.load();
        if (lock == 1) {
            event_timer_lock.store(2);
        } else if (lock == 0) {
            scan_event_timers(static_cast<double>(clock_ms()) * 0.001);
            // A lock request that arrived during the scan is answered at once.
            if (event_timer_lock.load() == 1) continue;
        }
        sleep_ms(1);
        if (shutting_down.load()) {
            parked_threads.fetch_or(PARKED_TIMER);
            return;
        }
    }
}

void register_event_handler(int32_t number, EventHandler handler) {
    if (number > 0 && number < MAX_EVENT_HANDLERS) handlers[number] = handler;
}

void call_event_handler(int32_t number) {
    if (number > 0 && number < MAX_EVENT_HANDLERS && handlers[number]) handlers[number]();
}
