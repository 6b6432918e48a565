/*
 * Runs the BIOS keyboard ring in emulated memory as a single-producer, single-consumer queue whose
 * head and tail are byte offsets accessed through atomic_ref. Each side reads or writes a two-byte
 * slot, then advances its own index with next_offset.
 */
#include "input/key_buffer.h"

#include <atomic>

#include "core/memory.h"

namespace {

std::atomic_ref<uint8_t> head_word() {
    return std::atomic_ref<uint8_t>(conventional_memory[KEY_BUFFER_HEAD_ADDRESS]);
}
std::atomic_ref<uint8_t> tail_word() {
    return std::atomic_ref<uint8_t>(conventional_memory[KEY_BUFFER_TAIL_ADDRESS]);
}

// Slots are two bytes apart, so 60 + 2 = 62 wraps to 30, giving sixteen slots from 30 to 60.
uint8_t next_offset(uint8_t offset) {
    uint8_t next = static_cast<uint8_t>(offset + 2);
    return next == KEY_BUFFER_LAST + 2 ? KEY_BUFFER_FIRST : next;
}

}  // namespace

void reset_key_buffer() {
    head_word().store(KEY_BUFFER_FIRST, std::memory_order_release);
    // Only the low byte of each word is an offset, so the high bytes are set to 0.
    std::atomic_ref<uint8_t>(conventional_memory[KEY_BUFFER_HEAD_ADDRESS + 1]).store(0);
    tail_word().store(KEY_BUFFER_FIRST, std::memory_order_release);
    std::atomic_ref<uint8_t>(conventional_memory[KEY_BUFFER_TAIL_ADDRESS + 1]).store(0);
}

bool put_key_in_buffer(uint8_t character, uint8_t scan_code) {
    uint8_t tail = tail_word().load(std::memory_order_relaxed);  // only the producer stores it
    uint8_t head = head_word().load(std::memory_order_acquire);
    uint8_t next = next_offset(tail);
    // One slot stays empty, so head == tail can only mean an empty ring.
    if (next == head) return false;
    conventional_memory[KEY_BUFFER_BASE + tail] = character;
    conventional_memory[KEY_BUFFER_BASE + tail + 1] = scan_code;
    tail_word().store(next, std::memory_order_release);
    return true;
}

bool take_key_from_buffer(uint8_t* character, uint8_t* scan_code) {
    uint8_t head = head_word().load(std::memory_order_relaxed);  // only the consumer stores it
    uint8_t tail = tail_word().load(std::memory_order_acquire);
    if (head == tail) return false;
    *character = conventional_memory[KEY_BUFFER_BASE + head];
    *scan_code = conventional_memory[KEY_BUFFER_BASE + head + 1];
    head_word().store(next_offset(head), std::memory_order_release);
    return true;
}

int32_t key_buffer_count() {
    int32_t head = head_word().load(std::memory_order_acquire);
    int32_t tail = tail_word().load(std::memory_order_acquire);
    int32_t span = KEY_BUFFER_LAST + 2 - KEY_BUFFER_FIRST;
    // The span is 32; for head 58 and tail 32, (-26 % 32 + 32) % 32 = 6, which is 3 keys.
    return ((tail - head) % span + span) % span / 2;
}
