// Event timers and the timer thread that scans them every millisecond.
#pragma once

#include <atomic>
#include <cstdint>

struct EventTimer {
    uint8_t in_use;
    int32_t handler;  // 0 = none
    uint8_t switched_on;
    std::atomic<uint8_t> pending;  // 0 none, 1 fired and waiting, 2 being handled
    double interval;               // seconds
    double reference;              // seconds
};

// The program-wide timer is the only entry.
constexpr int EVENT_TIMER_COUNT = 1;
extern EventTimer event_timers[EVENT_TIMER_COUNT];
// 0 free; 1 asks the timer thread to stand still; the timer thread answers 2.
extern std::atomic<int32_t> event_timer_lock;

void init_event_timers();
// One scan of the table at time now_seconds (the timer thread's step 2).
void scan_event_timers(double now_seconds);
// True when some entry is in use, has a handler and is switched on: only then can a scan fire.
bool event_timers_can_fire();
// The timer thread's entry: scans until shutting_down, then marks itself parked.
//
// It scans every millisecond while a timer can fire or the table lock is asked for. While no
// timer can fire a scan finds nothing to do, so it then waits until woken, looking again at
// least every TIMER_IDLE_LOOK_MS: a thousand empty wake-ups a second would otherwise cost a
// noticeable share of a processor while the program only waits for a key (on the machine this
// was measured on, looking every 10 ms cost about 80 us a look). The look stays fairly short
// because not every writer of the shared words wakes the thread: a timer switched on, a lock
// asked for or shutting_down stored without a wake is still seen within it.
void timer_thread_main();
constexpr int64_t TIMER_IDLE_LOOK_MS = 100;
// Ends the timer thread's idle wait at once. Whoever switches a timer on or asks for the table
// lock calls it, so that the thread answers within a millisecond as usual.
void wake_timer_thread();
// From now on the timer thread does not wait idle, so it notices shutting_down within a
// millisecond. Called just before the stop sequence begins.
void keep_timer_thread_awake();

// Event handlers by number. The flyby program defines none; the table lets the dispatch call
// whatever a program registers.
using EventHandler = void (*)();
constexpr int MAX_EVENT_HANDLERS = 64;
void register_event_handler(int32_t number, EventHandler handler);
void call_event_handler(int32_t number);
