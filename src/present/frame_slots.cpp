/*
 * Keeps the three frame slots and their counters, moving each slot between free, writing, ready
 * and shown by compare-and-swap on its status word. The producer takes a slot, sizes its buffer,
 * then either publishes it with complete_slot or hands it back with skip_slot;
 * count_skipped_frames stands in for ticks that took no slot. The renderer's choose_render_slot
 * marks the newest ready slot shown and frees older ones.
 */
#include "present/frame_slots.h"

#include <cstdlib>

FrameSlot frame_slots[FRAME_SLOT_COUNT];
std::atomic<uint64_t> next_frame_number{1};
std::atomic<uint64_t> latest_frame_number{0};
std::atomic<int32_t> frame_width{0};
std::atomic<int32_t> frame_height{0};
std::atomic<int32_t> software_layer_order{1};
std::atomic<int32_t> blink_ticks{0};
std::atomic<int32_t> text_blink_enabled{1};

namespace {

// expected is a copy, so a failed swap leaves the caller's seen value as it was; the swap fails
// when either the state or the number differs, which tells a recycled slot apart from the one
// seen.
bool change_status(int slot, uint64_t expected, uint64_t wanted) {
    return frame_slots[slot].status.compare_exchange_strong(expected, wanted,
                                                            std::memory_order_acq_rel);
}

}  // namespace

void reset_frame_slots() {
    for (FrameSlot& slot : frame_slots) {
        std::free(slot.pixels);
        slot.pixels = nullptr;
        slot.width = 0;
        slot.height = 0;
        slot.capacity = 0;
        slot.status.store(make_slot_status(FRAME_FREE, 0), std::memory_order_release);
    }
    next_frame_number.store(1);
    latest_frame_number.store(0);
    frame_width.store(0);
    frame_height.store(0);
    software_layer_order.store(1);
    blink_ticks.store(0);
    text_blink_enabled.store(1);
}

int take_producer_slot() {
    // The renderer may turn a ready slot into a shown or free one under our feet; a lost race
    // only means choosing again. It never touches a free slot, so this settles at once.
    for (;;) {
        // bound starts at the next number, so the first ready slot always qualifies and each later
        // one only if older: with ready slots numbered 5 and 7, slot 5 is chosen.
        uint64_t bound = next_frame_number.load(std::memory_order_relaxed);
        int choice = -1;
        uint64_t seen[FRAME_SLOT_COUNT];
        for (int i = 0; i < FRAME_SLOT_COUNT; ++i) {
            seen[i] = frame_slots[i].status.load(std::memory_order_acquire);
            if (state_of(seen[i]) == FRAME_READY && number_of(seen[i]) < bound) {
                choice = i;
                bound = number_of(seen[i]);
            }
        }
        // Any free slot beats every ready one, and a later index overrides an earlier one.
        for (int i = 0; i < FRAME_SLOT_COUNT; ++i) {
            if (state_of(seen[i]) == FRAME_FREE) choice = i;
        }
        if (choice < 0) return -1;
        uint64_t number = next_frame_number.load(std::memory_order_relaxed);
        if (change_status(choice, seen[choice], make_slot_status(FRAME_WRITING, number))) {
            // The counter moves only when the swap succeeds, so a retried choice reuses the same
            // number; it is a plain load and store, not an atomic add.
            next_frame_number.store(number + 1, std::memory_order_relaxed);
            return choice;
        }
    }
}

bool make_room_in_slot(FrameSlot& slot, int32_t width, int32_t height, bool* fresh_buffer) {
    // Example: 640x400 needs 1,024,000 bytes; a later 320x200 frame fits, so that buffer is kept
    // with its old pixels and *fresh_buffer is false.
    size_t needed = size_t(width) * size_t(height) * 4;
    *fresh_buffer = slot.capacity < needed || slot.pixels == nullptr;
    if (*fresh_buffer) {
        std::free(slot.pixels);
        // A zero-size frame still gets a non-null buffer, so the nullptr test above does not
        // replace it on every call.
        slot.pixels = static_cast<uint32_t*>(std::malloc(needed == 0 ? 1 : needed));
        slot.capacity = slot.pixels != nullptr ? needed : 0;
        if (slot.pixels == nullptr) return false;
    }
    slot.width = width;
    slot.height = height;
    return true;
}

void complete_slot(int slot) {
    uint64_t number = number_of(frame_slots[slot].status.load(std::memory_order_relaxed));
    // The release store makes the pixels visible before FRAME_READY can be seen, and it comes
    // before latest_frame_number so that counter never names a frame not yet in a slot.
    frame_slots[slot].status.store(make_slot_status(FRAME_READY, number),
                                   std::memory_order_release);
    latest_frame_number.store(number, std::memory_order_release);
}

void skip_slot(int slot) {
    uint64_t status = frame_slots[slot].status.load(std::memory_order_acquire);
    // Only a slot still being written is handed back; the free status keeps its number.
    if (state_of(status) != FRAME_WRITING) return;
    latest_frame_number.store(number_of(status), std::memory_order_release);
    change_status(slot, status, make_slot_status(FRAME_FREE, number_of(status)));
}

void count_skipped_frames(uint64_t count) {
    if (count == 0) return;
    // Example: next_frame_number 10 and count 3 give next 13 and latest 12, as skip_slot on frames
    // 10, 11 and 12 would.
    const uint64_t next = next_frame_number.load(std::memory_order_relaxed) + count;
    next_frame_number.store(next, std::memory_order_relaxed);
    latest_frame_number.store(next - 1, std::memory_order_release);
}

int find_newest_frame() {
    int newest = -1;
    // best starts at 0, so slots still holding number 0 after a reset are never returned.
    uint64_t best = 0;
    for (int i = 0; i < FRAME_SLOT_COUNT; ++i) {
        uint64_t status = frame_slots[i].status.load(std::memory_order_acquire);
        int32_t state = state_of(status);
        if ((state == FRAME_READY || state == FRAME_SHOWN) && number_of(status) > best) {
            best = number_of(status);
            newest = i;
        }
    }
    return newest;
}

int choose_render_slot(bool* is_new) {
    for (;;) {
        uint64_t seen[FRAME_SLOT_COUNT];
        int shown = -1;
        int ready = -1;
        for (int i = 0; i < FRAME_SLOT_COUNT; ++i) {
            seen[i] = frame_slots[i].status.load(std::memory_order_acquire);
            int32_t state = state_of(seen[i]);
            if (state == FRAME_SHOWN) shown = i;
            if (state == FRAME_READY &&
                (ready < 0 || number_of(seen[i]) > number_of(seen[ready]))) {
                ready = i;
            }
        }
        // A newer ready frame beats the shown one; with none ready, the shown slot is returned
        // again with no swap.
        int chosen = ready >= 0 ? ready : shown;
        if (chosen < 0) return -1;
        if (chosen == shown) {
            *is_new = false;
            return chosen;
        }
        uint64_t number = number_of(seen[chosen]);
        // The producer may have recycled the slot since it was seen: then choose again.
        if (!change_status(chosen, seen[chosen], make_slot_status(FRAME_SHOWN, number))) continue;
        // Older slots are freed against the status seen in the scan.
        for (int i = 0; i < FRAME_SLOT_COUNT; ++i) {
            int32_t state = state_of(seen[i]);
            if (i != chosen && (state == FRAME_SHOWN || state == FRAME_READY) &&
                number_of(seen[i]) < number) {
                // Fails harmlessly when the producer took the slot meanwhile.
                change_status(i, seen[i], make_slot_status(FRAME_FREE, number_of(seen[i])));
            }
        }
        *is_new = true;
        return chosen;
    }
}
