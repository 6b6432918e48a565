#include "core/display_words.h"

#include "core/stop.h"
#include "platform/time.h"

std::atomic<int32_t> auto_display{1};
std::atomic<int32_t> frame_cache_valid{0};
std::atomic<int32_t> force_full_frame{0};
std::atomic<int32_t> screen_change_handshake{HANDSHAKE_IDLE};
std::atomic<uint32_t> program_quiet_word{0};

void reset_display_words() {
    auto_display.store(1);
    frame_cache_valid.store(0);
    force_full_frame.store(0);
    screen_change_handshake.store(HANDSHAKE_IDLE);
    program_quiet_word.store(0);
}

void begin_program_quiet() {
    if ((program_quiet_word.load(std::memory_order_relaxed) & 1) == 0) {
        program_quiet_word.fetch_add(1, std::memory_order_release);
    }
}

void end_program_quiet() {
    // A producer that still reads the old odd value skips one look at most; the look after it
    // sees the new value and compares.
    if ((program_quiet_word.load(std::memory_order_relaxed) & 1) != 0) {
        program_quiet_word.fetch_add(1, std::memory_order_seq_cst);
        wake_resting_runtime_loop();  // frames may change again: the loop ticks again
    }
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
