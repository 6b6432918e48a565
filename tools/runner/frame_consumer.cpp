#include "runner/frame_consumer.h"

#include <cstdlib>
#include <cstring>

#include "present/frame_slots.h"

namespace {

bool change_status(int slot, uint64_t expected, uint64_t wanted) {
    return frame_slots[slot].status.compare_exchange_strong(expected, wanted,
                                                            std::memory_order_acq_rel);
}

bool store_pixels(KeptFrame* kept, const uint32_t* pixels, int32_t width, int32_t height,
                  uint64_t number) {
    const size_t count = size_t(width) * size_t(height);
    if (count > kept->capacity) {
        auto* grown = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
        if (grown == nullptr) return false;
        std::free(kept->pixels);
        kept->pixels = grown;
        kept->capacity = count;
    }
    if (count != 0) std::memcpy(kept->pixels, pixels, count * sizeof(uint32_t));
    kept->width = width;
    kept->height = height;
    kept->number = number;
    return true;
}

}  // namespace

bool take_next_frame(KeptFrame* kept) {
    for (;;) {
        // The slots are read one after the other, so a single pass could see a newer frame
        // made ready after an older one it had already passed over. Two equal passes show the
        // slots as they all were at one moment (numbers only grow, so a value cannot return).
        uint64_t seen[FRAME_SLOT_COUNT];
        bool settled = true;
        for (int i = 0; i < FRAME_SLOT_COUNT; ++i)
            seen[i] = frame_slots[i].status.load(std::memory_order_acquire);
        for (int i = 0; i < FRAME_SLOT_COUNT; ++i)
            settled = settled && frame_slots[i].status.load(std::memory_order_acquire) == seen[i];
        if (!settled) continue;
        int oldest = -1;
        for (int i = 0; i < FRAME_SLOT_COUNT; ++i) {
            if (state_of(seen[i]) == FRAME_READY &&
                (oldest < 0 || number_of(seen[i]) < number_of(seen[oldest]))) {
                oldest = i;
            }
        }
        if (oldest < 0) return false;
        const uint64_t number = number_of(seen[oldest]);
        // The producer may have recycled the slot since it was seen: then look again.
        if (!change_status(oldest, seen[oldest], make_slot_status(FRAME_SHOWN, number))) continue;
        for (int i = 0; i < FRAME_SLOT_COUNT; ++i) {
            if (i != oldest && state_of(seen[i]) == FRAME_SHOWN && number_of(seen[i]) < number)
                change_status(i, seen[i], make_slot_status(FRAME_FREE, number_of(seen[i])));
        }
        // A shown slot is never touched by the producer, so it can be read at leisure.
        const FrameSlot& slot = frame_slots[oldest];
        return store_pixels(kept, slot.pixels, slot.width, slot.height, number);
    }
}

bool copy_kept_frame(KeptFrame* destination, const KeptFrame& source) {
    return store_pixels(destination, source.pixels, source.width, source.height, source.number);
}

void free_kept_frame(KeptFrame* kept) {
    std::free(kept->pixels);
    *kept = KeptFrame{nullptr, 0, 0, 0, 0};
}
