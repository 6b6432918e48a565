// The keystroke table: how a key code becomes a BIOS keystroke (character and scan code) for
// each modifier variant.
#pragma once

#include <cstdint>

// Columns: the key's identity, its set-1 scan code, then one result per variant. A result is a
// character (1-255), an extended code (scan code in the high byte) or 0 for no keystroke.
struct KeystrokeRow {
    int32_t key;
    int32_t scan;
    int32_t result[8];
};

constexpr int32_t KEYSTROKE_ROW_COUNT = 528;
constexpr int32_t EXTENDED_ROWS = 256;  // row 256 + scan code
constexpr int32_t KEYPAD_ROWS = 512;    // row 512 + n: digits 0-9, . / * - + Enter

constexpr int32_t VARIANT_PLAIN = 0;
constexpr int32_t VARIANT_SHIFT = 1;
constexpr int32_t VARIANT_CTRL = 2;
constexpr int32_t VARIANT_ALT = 3;
constexpr int32_t VARIANT_KEYPAD = 4;  // keypad with Num Lock
constexpr int32_t VARIANT_KEYPAD_SHIFT = 7;

// The row at index, or an all-zero row for an index outside the table.
const KeystrokeRow& keystroke_row(int32_t index);
