#include "core/display_words.h"

#include "platform/time.h"

std::atomic<int32_t> auto_display{1};
std::atomic<int32_t> frame_cache_valid{0};
std::atomic<int32_t> force_full_frame{0};
std::atomic<int32_t> screen_change_handshake{HANDSHAKE_IDLE};

void reset_display_words() {
    auto_display.store(1);
    frame_cache_valid.store(0);
    force_full_frame.store(0);
    screen_change_handshake.store(HANDSHAKE_IDLE);
}

bool begin_geometry_change(bool take_handshake) {
    if (take_handshake) {
        screen_change_handshake.store(HANDSHAKE_REQUESTED, std::memory_order_release);
        // Acquire pairs with the producer's grant: its reads of the old geometry are done.
        while (screen_change_handshake.load(std::memory_order_acquire) != HANDSHAKE_GRANTED) {
            sleep_ms(0);
        }
    }
    frame_cache_valid.store(0);
    return take_handshake;
}

void end_geometry_change(bool handshake_taken) {
    // Release publishes the new geometry to the producer's next acquire of the idle state.
    if (handshake_taken) screen_change_handshake.store(HANDSHAKE_IDLE, std::memory_order_release);
}

void grant_screen_change() {
    if (screen_change_handshake.load(std::memory_order_acquire) == HANDSHAKE_REQUESTED) {
        screen_change_handshake.store(HANDSHAKE_GRANTED, std::memory_order_release);
        sleep_ms(0);
    }
}

bool screen_change_in_progress() {
    return screen_change_handshake.load(std::memory_order_acquire) != HANDSHAKE_IDLE;
}

void note_frame_completed() {
    frame_cache_valid.store(1);
    force_full_frame.store(0);
}

void finish_frame_call() {
    // Only a -1 becomes 0: a value the program thread stored meanwhile is kept.
    int32_t one_frame = -1;
    auto_display.compare_exchange_strong(one_frame, 0);
}
