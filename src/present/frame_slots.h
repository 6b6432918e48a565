// The three frame slots shared by frame production (runtime loop thread) and the renderer
// (window thread), and the counters that go with them.
//
// A slot's state and number live in one word, changed only by compare-and-swap: the producer
// may recycle a ready slot at the moment the renderer picks or frees it, and the combined word
// lets exactly one of them win, with no chance of mistaking a recycled slot for the frame it
// held before. Storing FRAME_READY (release) publishes the pixels; the renderer reads them only
// after loading FRAME_READY or FRAME_SHOWN (acquire).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr int32_t FRAME_FREE = 1;
constexpr int32_t FRAME_WRITING = 2;
constexpr int32_t FRAME_READY = 3;
constexpr int32_t FRAME_SHOWN = 4;
constexpr int FRAME_SLOT_COUNT = 3;

struct FrameSlot {
    std::atomic<uint64_t> status;  // frame number << 8 | state
    uint32_t* pixels;              // written only while FRAME_WRITING
    int32_t width;
    int32_t height;
    size_t capacity;  // bytes
};

extern FrameSlot frame_slots[FRAME_SLOT_COUNT];
extern std::atomic<uint64_t> next_frame_number;
extern std::atomic<uint64_t> latest_frame_number;
extern std::atomic<int32_t> frame_width;
extern std::atomic<int32_t> frame_height;
extern std::atomic<int32_t> software_layer_order;
extern std::atomic<int32_t> blink_ticks;
extern std::atomic<int32_t> text_blink_enabled;

// The status word keeps the state in its low 8 bits and the low 56 bits of the frame number
// above them. Every number a slot holds lies less than 2^56 below next_frame_number (at 31
// frames a second that is 70 million years of frames), so the whole 64-bit number is the one
// at or below next_frame_number with those low bits.
constexpr uint64_t FRAME_NUMBER_LOW_MASK = (uint64_t(1) << 56) - 1;

constexpr uint64_t make_slot_status(int32_t state, uint64_t number) {
    return number << 8 | uint64_t(state);
}
constexpr int32_t state_of(uint64_t status) {
    return int32_t(status & 0xFF);
}
inline uint64_t number_of(uint64_t status) {
    const uint64_t next = next_frame_number.load(std::memory_order_relaxed);
    return next - (((next & FRAME_NUMBER_LOW_MASK) - (status >> 8)) & FRAME_NUMBER_LOW_MASK);
}

inline int32_t frame_state(int slot) {
    return state_of(frame_slots[slot].status.load(std::memory_order_acquire));
}
inline uint64_t frame_number(int slot) {
    return number_of(frame_slots[slot].status.load(std::memory_order_acquire));
}

// All slots free with number 0 and no buffer (buffers of an earlier run are released), and the
// counters at their start values.
void reset_frame_slots();

// Producer side.
// Chooses a slot (the highest-indexed free one, else the oldest ready one), marks it
// FRAME_WRITING with next_frame_number and advances the counter. -1 when no slot can be had.
int take_producer_slot();
// Grows the slot's buffer to width x height pixels when it is too small (*fresh_buffer tells
// whether it was replaced, losing its old picture); false when memory runs out, and the slot
// then has no buffer.
bool make_room_in_slot(FrameSlot& slot, int32_t width, int32_t height, bool* fresh_buffer);
// Publishes a written slot as the newest frame.
void complete_slot(int slot);
// Hands back a slot whose frame turned out unchanged; the frame number still counts as shown.
void skip_slot(int slot);
// Counts `count` produce ticks that would each have found the frame unchanged, as skip_slot
// counts one: the frame numbers advance by `count` and the last of them is the latest.
void count_skipped_frames(uint64_t count);
// The ready or shown slot with the highest number above 0, or -1.
int find_newest_frame();

// Renderer side: picks the slot to show (the newest ready one, else the shown one) and marks
// it FRAME_SHOWN, freeing every older ready or shown slot. -1 when there is nothing to show;
// *is_new tells whether the slot was not shown before this call.
int choose_render_slot(bool* is_new);
