// The key buffer: the PC BIOS keyboard ring inside the emulated conventional memory. Head and
// tail are byte offsets from 0x400; slots hold a character byte and a scan-code byte. One
// producer (key processing, under the keyboard lock) and one consumer (read_key on the program
// thread): each side writes or reads the slot before it publishes its own index (release) and
// loads the other side's index before touching a slot (acquire).
#pragma once

#include <cstdint>

constexpr uint32_t KEY_BUFFER_HEAD_ADDRESS = 0x41A;
constexpr uint32_t KEY_BUFFER_TAIL_ADDRESS = 0x41C;
constexpr uint32_t KEY_BUFFER_BASE = 0x400;
constexpr uint8_t KEY_BUFFER_FIRST = 30;  // offsets 30, 32, ... 60
constexpr uint8_t KEY_BUFFER_LAST = 60;
constexpr int32_t KEY_BUFFER_CAPACITY = 15;  // one slot always stays free

// Head and tail both 30 (and their high bytes 0): the buffer is empty.
void reset_key_buffer();
// Producer: appends (c, s); false when the buffer is full and the key was dropped.
bool put_key_in_buffer(uint8_t character, uint8_t scan_code);
// Consumer: takes the oldest key; false when the buffer is empty.
bool take_key_from_buffer(uint8_t* character, uint8_t* scan_code);
// Keys waiting, as either side sees them now.
int32_t key_buffer_count();
