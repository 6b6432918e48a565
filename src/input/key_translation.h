// The window library's key reports as runtime key codes.
#pragma once

#include <cstdint>

#include "platform/raw_key.h"

// The window library's modifier bits (its "active" Shift, Ctrl and Alt).
constexpr int32_t MODIFIER_SHIFT = 1;
constexpr int32_t MODIFIER_CTRL = 2;
constexpr int32_t MODIFIER_ALT = 4;

// The code for a character callback's byte k. Ctrl turns letters into control characters; they
// are delivered as the letters (Shift choosing the case), Ctrl+Enter as Enter, and Delete (127)
// as the extended Delete key. With the raw event known, its real modifiers and its character
// without Ctrl are used, so Ctrl+Enter and Ctrl+M, Ctrl+8 and Delete, Ctrl+2 and the zero
// character stay apart and Caps Lock does not count as Shift.
int32_t character_key_code(int32_t k, int32_t modifiers, const RawKey& raw);

// The code for a special-key callback's key number; 0 for numbers that deliver nothing.
// The keypad's Delete (reported on its own number) is the Delete key, and a modifier key that
// the library reports under another number (Shift+Alt) is still that modifier.
int32_t special_key_code(int32_t key, const RawKey& raw);
