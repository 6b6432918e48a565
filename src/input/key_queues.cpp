/*
 * Fixed-size FIFO rings for key hits and scan-code bytes, each tracked by a first index and a
 * count, with the next slot at (first + count) mod size. A full ring drops its oldest entry before
 * it writes. The scan-code ring also skips a byte equal to last_queued, and only clearing resets
 * that byte.
 */
#include "input/key_queues.h"

void clear_key_hit_queue(KeyHitQueue* queue) {
    queue->first = 0;
    queue->count = 0;
}

void push_key_hit(KeyHitQueue* queue, int32_t value, int32_t keypad) {
    // Example: with the ring full, first 5 and count 8192, first becomes 6 and count 8191, and the
    // new entry goes into slot (6 + 8191) % 8192 = 5, the oldest entry's old slot.
    if (queue->count == KEY_HIT_QUEUE_SIZE) {
        queue->first = (queue->first + 1) % KEY_HIT_QUEUE_SIZE;
        --queue->count;
    }
    queue->entries[(queue->first + queue->count) % KEY_HIT_QUEUE_SIZE] = {value, keypad};
    ++queue->count;
}

bool pop_key_hit(KeyHitQueue* queue, KeyHit* hit) {
    // An empty ring leaves *hit untouched.
    if (queue->count == 0) return false;
    *hit = queue->entries[queue->first];
    queue->first = (queue->first + 1) % KEY_HIT_QUEUE_SIZE;
    --queue->count;
    return true;
}

void clear_scan_code_queue(ScanCodeQueue* queue) {
    queue->first = 0;
    queue->count = 0;
    queue->last_queued = -1;
}

void push_scan_code(ScanCodeQueue* queue, uint8_t code) {
    // last_queued is kept after pops, so a byte repeated after being read is still skipped. A
    // release byte (scan + 128) sits between two presses of one key, so the second press is
    // queued.
    if (queue->last_queued == code) return;
    queue->last_queued = code;
    if (queue->count == SCAN_CODE_QUEUE_SIZE) {
        queue->first = (queue->first + 1) % SCAN_CODE_QUEUE_SIZE;
        --queue->count;
    }
    queue->bytes[(queue->first + queue->count) % SCAN_CODE_QUEUE_SIZE] = code;
    ++queue->count;
}

bool pop_scan_code(ScanCodeQueue* queue, uint8_t* code) {
    if (queue->count == 0) return false;
    *code = queue->bytes[queue->first];
    queue->first = (queue->first + 1) % SCAN_CODE_QUEUE_SIZE;
    --queue->count;
    return true;
}
