// Keyboard intake: key presses and releases become the held-key list, the runtime's special key
// combinations (break, close, pause, full screen) and keystrokes in the key buffer, which the
// program thread takes with read_key.
//
// Key events come from the window thread (the window callbacks), from the runtime loop thread
// (lock-key upkeep) and from start-up. Every operation here except read_key takes one lock, so
// all key processing is serialised; read_key is the key buffer's only consumer.
#pragma once

#include <atomic>
#include <cstdint>

struct RtString;

void key_press(int32_t code);
void key_release(int32_t code);
// A press or release of a lock or modifier key as start-up and the lock-key upkeep report it:
// the pending modifier code (code - 100000) is set for the held-key entry the press adds.
void press_modifier_key(int32_t code);
void release_modifier_key(int32_t code);

// 1 when the code, or its twin on the other half of the keyboard, is held; else 0.
int32_t key_is_down(int32_t code);
void hold_key(int32_t code);
void unhold_key(int32_t code);
// Recomputes the BIOS keyboard flag bytes 0x417, 0x418 and 0x496 from the held-key list.
void update_bios_key_flags();

// The next keystroke as a temporary string: one character, or 0 and the scan code for a key
// without a character; empty when no key waits or an error is pending. Program thread only.
RtString* read_key();
// Calls of read_key that found the key buffer empty, counted after the look (release). A runner
// that types keys itself waits for one of these before it types the next key.
extern std::atomic<uint64_t> empty_key_reads;

// Readers of the raw event queues (under the keyboard lock); false when empty.
bool take_key_hit(int32_t* value, int32_t* keypad);
bool take_scan_code(uint8_t* code);

// Held-key entries, for inspection: the number of entries and the modifier code stored with a
// held key (-1 when it is not held).
int32_t held_key_count();
int32_t held_key_modifier_code(int32_t code);

// Start values of everything above: no key held, empty queues, empty key buffer (tests).
void reset_keyboard();
