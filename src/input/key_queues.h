// The key-hit queue and the scan-code queue: rings kept for runtime statements that read raw
// key events. When a ring is full the oldest entry gives way to the new one.
#pragma once

#include <cstdint>

constexpr int32_t KEY_HIT_QUEUE_SIZE = 8192;
constexpr int32_t SCAN_CODE_QUEUE_SIZE = 256;

struct KeyHit {
    int32_t value;   // the key code for a press, its negation for a release
    int32_t keypad;  // 1 when the key came from the numeric keypad
};

struct KeyHitQueue {
    KeyHit entries[KEY_HIT_QUEUE_SIZE];
    int32_t first;  // oldest entry
    int32_t count;
};

struct ScanCodeQueue {
    uint8_t bytes[SCAN_CODE_QUEUE_SIZE];
    int32_t first;
    int32_t count;
    int32_t last_queued;  // -1 before the first byte
};

void clear_key_hit_queue(KeyHitQueue* queue);
void push_key_hit(KeyHitQueue* queue, int32_t value, int32_t keypad);
bool pop_key_hit(KeyHitQueue* queue, KeyHit* hit);

void clear_scan_code_queue(ScanCodeQueue* queue);
// A byte equal to the last one queued is not queued again (a held key's repeats).
void push_scan_code(ScanCodeQueue* queue, uint8_t code);
bool pop_scan_code(ScanCodeQueue* queue, uint8_t* code);
