/*
 * Records the time of the last produce tick and uses it to compute when the window thread should
 * next look for a frame. It also passes a frame-ready notice from the runtime loop to whatever
 * notifier the window layer installed.
 */
#include "present/produce_clock.h"

#include <algorithm>
#include <atomic>

#include "platform/time.h"
#include "present/frame_slots.h"

namespace {
// Relaxed order is enough here: the value is a lone timestamp, and nothing else is published
// through it.
std::atomic<int64_t> last_tick_us{0};
std::atomic<void (*)()> frame_ready_notifier{nullptr};
constexpr int64_t MARGIN_US = 1000;
}  // namespace

void note_produce_tick() {
    last_tick_us.store(monotonic_us(), std::memory_order_relaxed);
}

int64_t last_produce_tick_us() {
    return last_tick_us.load(std::memory_order_relaxed);
}

int32_t redisplay_delay_ms(int64_t now_us, int64_t last_tick_us_value, int32_t refresh_ms,
                           int32_t overdue_poll_ms) {
    const int64_t since = now_us - last_tick_us_value;
    // With the 32 000 us period: a call 10 000 us after a tick gives ceil(23 000 / 1000) = 23 ms.
    // At 33 500 us the tick is overdue and the overdue poll applies. Past 48 000 us the plain
    // refresh applies.
    if (last_tick_us_value <= 0 || since < 0 || since > PRODUCE_PERIOD_US * 3 / 2) {
        return std::max(refresh_ms, 1);
    }
    const int64_t until = PRODUCE_PERIOD_US + MARGIN_US - since;
    if (until <= 0) return std::max(overdue_poll_ms, 1);
    const int64_t ms = (until + 999) / 1000;
    return int32_t(std::clamp<int64_t>(ms, 1, (PRODUCE_PERIOD_US + MARGIN_US) / 1000));
}

void set_frame_ready_notifier(void (*notify)()) {
    frame_ready_notifier.store(notify);
}

void notify_if_frame_waiting() {
    void (*notify)() = frame_ready_notifier.load();
    if (notify == nullptr) return;
    // Notifies at most once per call.
    for (int slot = 0; slot < FRAME_SLOT_COUNT; ++slot) {
        if (frame_state(slot) == FRAME_READY) {
            notify();
            return;
        }
    }
}
