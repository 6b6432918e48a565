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
// The timer thread's entry: scans until shutting_down, then marks itself parked.
void timer_thread_main();

// Event handlers by number. The flyby program defines none; the table lets the dispatch call
// whatever a program registers.
using EventHandler = void (*)();
constexpr int MAX_EVENT_HANDLERS = 64;
void register_event_handler(int32_t number, EventHandler handler);
void call_event_handler(int32_t number);
