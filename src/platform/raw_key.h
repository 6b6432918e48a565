// What the X server said about the key event behind a window callback. The window library
// passes only a translated character or key number; the raw event tells which physical key it
// was and which modifiers were really down, so downs and ups can be paired by key.
#pragma once

#include <cstdint>

struct RawKey {
    bool known;              // false: no raw event matched; every other field is 0
    int32_t physical;        // the X keycode
    int32_t scan_code;       // 9-bit set-1 scan code (0x100 = E0 prefix); 0 when unknown
    int32_t base_character;  // the key's character at its shift level without Ctrl; 0 for none
    bool shift;              // the modifiers down before the event (Caps Lock is not Shift)
    bool ctrl;
    bool alt;
};
