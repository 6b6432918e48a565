/*
 * Converts the window library's character and special-key callbacks into runtime key codes. When
 * raw.known is set, it also uses the raw event's modifier state, its character without Ctrl, and
 * its scan code. Character bytes undo Ctrl's control-character mapping. Special keys are tried
 * against fixed numbers, then a lookup list, then the raw scan code.
 */
#include "input/key_translation.h"

#include "input/key_codes.h"

namespace {

// FreeGLUT's key numbers.
constexpr int32_t SPECIAL_F1 = 1;
constexpr int32_t SPECIAL_F10 = 10;
constexpr int32_t SPECIAL_F11 = 11;
constexpr int32_t SPECIAL_F12 = 12;
constexpr int32_t SPECIAL_DELETE = 111;

struct SpecialKey {
    int32_t key;
    int32_t code;
};
constexpr SpecialKey SPECIAL_KEYS[] = {
    {100, KEY_LEFT},       {101, KEY_UP},         {102, KEY_RIGHT},       {103, KEY_DOWN},
    {104, KEY_PAGE_UP},    {105, KEY_PAGE_DOWN},  {106, KEY_HOME},        {107, KEY_END},
    {108, KEY_INSERT},     {112, KEY_LEFT_SHIFT}, {113, KEY_RIGHT_SHIFT}, {114, KEY_LEFT_CTRL},
    {115, KEY_RIGHT_CTRL}, {116, KEY_LEFT_ALT},   {117, KEY_RIGHT_ALT},
};

// The six modifier keys by scan code.
struct ModifierScan {
    int32_t scan;
    int32_t code;
};
// These are compared exactly against raw.scan_code, so 0x1D and 0x11D are told apart as left and
// right Ctrl.
constexpr ModifierScan MODIFIER_SCANS[] = {
    {0x2A, KEY_LEFT_SHIFT},  {0x36, KEY_RIGHT_SHIFT}, {0x1D, KEY_LEFT_CTRL},
    {0x11D, KEY_RIGHT_CTRL}, {0x38, KEY_LEFT_ALT},    {0x138, KEY_RIGHT_ALT},
};

int32_t letter_case(int32_t letter, bool shift) {
    // OR-ing 0x20 lowercases either case, then Shift subtracts 32. Example: 'A' (65) becomes 97,
    // and with Shift it is 65 again.
    int32_t lower = letter | 0x20;
    return shift ? lower - 32 : lower;
}

bool is_letter(int32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

int32_t character_key_code(int32_t k, int32_t modifiers, const RawKey& raw) {
    // The raw path takes precedence: it uses the raw Ctrl and Shift bits instead of the library's
    // modifier mask, and keeps a non-letter base character as it is.
    if (raw.known && raw.ctrl && raw.base_character != 0) {
        int32_t c = raw.base_character;
        k = is_letter(c) ? letter_case(c, raw.shift) : c;
    } else if (modifiers & MODIFIER_CTRL) {
        // Example: Ctrl+C arrives as 3 and becomes 3 + 96 = 99 ('c'), or 67 ('C') with Shift.
        // Bytes outside 1-26 other than 10 pass through unchanged.
        if (k == 10)
            k = 13;
        else if (k >= 1 && k <= 26)
            k += (modifiers & MODIFIER_SHIFT) ? 64 : 96;
    }
    return k == 127 ? KEY_DELETE : k;
}

int32_t special_key_code(int32_t key, const RawKey& raw) {
    // Example: key 3 gives KEY_F1 + 512, one step of 256 per key.
    if (key >= SPECIAL_F1 && key <= SPECIAL_F10) return KEY_F1 + 256 * (key - SPECIAL_F1);
    if (key == SPECIAL_F11) return KEY_F11;
    if (key == SPECIAL_F12) return KEY_F12;
    if (key == SPECIAL_DELETE) return KEY_DELETE;
    for (const SpecialKey& s : SPECIAL_KEYS)
        if (s.key == key) return s.code;
    // Only consulted when the fixed numbers and the list both miss. Without a known raw event the
    // result is 0.
    if (raw.known) {
        for (const ModifierScan& m : MODIFIER_SCANS)
            if (m.scan == raw.scan_code) return m.code;
    }
    return 0;
}
