// Stop flags and the stop sequence.
//
// Whoever decides that the program ends only raises a flag; the runtime loop thread runs the
// stop sequence, waits until the program thread has parked and the timer thread has finished,
// and ends the process with status 0.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> stop_requested;
extern std::atomic<uint32_t> exit_request;  // bit 0 close/Alt+F4, bit 1 break key (trapped)
extern std::atomic<int32_t> exit_trapping;
extern std::atomic<uint8_t> shutting_down;
extern std::atomic<uint32_t> parked_threads;  // bit 0 program thread, bit 1 timer thread

constexpr uint32_t PARKED_PROGRAM = 1;
constexpr uint32_t PARKED_TIMER = 2;

// Ends the runtime loop's wait between its ticks at once. Whoever raises stop_requested or
// exit_request calls it, so that the loop can wait a whole produce period between ticks without
// noticing a stop later than a tick of half the length would.
void wake_runtime_loop();
// The runtime loop's wait between ticks: ms milliseconds, or less when woken. True when woken.
bool wait_for_runtime_loop_wake(int64_t ms);

// The runtime loop may rest (wait without ticking) while nothing can change the frame: the
// program thread waits for a key and the display image was looked at during that wait. It
// marks the rest first and then checks that it may (begin_runtime_loop_rest returns whether it
// still rests after the check); whoever can end the reason for the rest, the program thread at
// the end of its wait and the window thread for each key, calls wake_resting_runtime_loop
// after making its change. Both sides order these steps sequentially consistently, so either
// the loop sees the change or the waker sees the rest.
bool begin_runtime_loop_rest(bool (*may_rest)());
void end_runtime_loop_rest();
void wake_resting_runtime_loop();
// True while the runtime loop rests: the newest frame shows the display image as it is, and
// blink_ticks stands still until the rest ends (it then catches up).
bool runtime_loop_rests();

// True when the runtime loop must start the stop sequence at the top of an iteration.
bool exit_requested_untrapped();
[[noreturn]] void run_stop_sequence();
