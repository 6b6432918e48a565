// When the runtime loop last produced, so that the window thread can look for a new frame just
// after the producer has made one instead of at a fixed rate of its own.
#pragma once

#include <cstdint>

// The producer's period: one produce tick every two 16 ms iterations of the runtime loop.
constexpr int64_t PRODUCE_PERIOD_US = 32000;

// Called by the runtime loop after each produce tick (frame made or skipped).
void note_produce_tick();
// monotonic_us of the last produce tick; 0 before the first.
int64_t last_produce_tick_us();

// The delay (ms) until the window should look again for a new frame, at `now_us`, after the
// last produce tick at `last_tick_us`: 1 ms past the next expected tick. A tick that is overdue
// is watched for every `overdue_poll_ms`; without ticks (none yet, or none for more than a
// period and a half: frame production stopped) the plain `refresh_ms` applies. Never more than
// a period and a millisecond, never less than 1 ms.
int32_t redisplay_delay_ms(int64_t now_us, int64_t last_tick_us, int32_t refresh_ms,
                           int32_t overdue_poll_ms);

// The window layer's way to hear of a new frame as soon as it is ready, instead of looking on
// a clock of its own: notify runs on the runtime loop thread. nullptr stops the notices.
void set_frame_ready_notifier(void (*notify)());
// Called by the runtime loop after its produce tick: notifies when a slot holds a frame that
// the renderer has not picked up yet (again on later ticks while it stays unpicked, so that a
// notice that came too early for the renderer is not the last one).
void notify_if_frame_waiting();
