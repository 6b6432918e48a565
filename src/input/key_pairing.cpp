#include "input/key_pairing.h"

#include "input/key_codes.h"
#include "input/key_table.h"
#include "input/keyboard.h"

namespace {

struct DeliveredKey {
    int32_t physical;
    int32_t code;
};

constexpr int32_t MAX_DELIVERED = 64;

struct KeyPairs {
    DeliveredKey keys[MAX_DELIVERED];
    int32_t count;
};

KeyPairs pairs;

void remove_at(int32_t i) {
    for (int32_t j = i + 1; j < pairs.count; ++j) pairs.keys[j - 1] = pairs.keys[j];
    --pairs.count;
}

bool code_still_delivered(int32_t code) {
    for (int32_t i = 0; i < pairs.count; ++i)
        if (pairs.keys[i].code == code) return true;
    return false;
}

// Releases entry i; the code stays held while another physical key still holds it.
void release_entry(int32_t i) {
    int32_t code = pairs.keys[i].code;
    remove_at(i);
    if (!code_still_delivered(code)) key_release(code);
}

// The same key of the main block, as the keystroke table knows it: A and a, 1 and !.
bool same_key(int32_t a, int32_t b) {
    if (a < 1 || a > 255 || b < 1 || b > 255) return false;
    int32_t scan = keystroke_row(a).scan;
    return scan != 0 && scan == keystroke_row(b).scan;
}

int32_t find_unknown_down(int32_t physical, int32_t code) {
    // A known up can only pair with a down whose physical key was not known.
    auto eligible = [&](const DeliveredKey& k) {
        return physical == UNKNOWN_PHYSICAL_KEY || k.physical == UNKNOWN_PHYSICAL_KEY;
    };
    if (code == NO_KEY_CODE) return -1;
    for (int32_t i = 0; i < pairs.count; ++i)
        if (eligible(pairs.keys[i]) && pairs.keys[i].code == code) return i;
    for (int32_t i = 0; i < pairs.count; ++i)
        if (eligible(pairs.keys[i]) && same_key(pairs.keys[i].code, code)) return i;
    return -1;
}

constexpr int32_t MODIFIER_GROUPS[3][2] = {
    {KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT},
    {KEY_LEFT_CTRL, KEY_RIGHT_CTRL},
    {KEY_LEFT_ALT, KEY_RIGHT_ALT},
};

}  // namespace

void deliver_key_down(int32_t physical, int32_t code) {
    bool known = false;
    for (int32_t i = 0; i < pairs.count; ++i)
        if (pairs.keys[i].physical == physical && pairs.keys[i].code == code) known = true;
    if (!known) {
        if (pairs.count == MAX_DELIVERED) remove_at(0);  // only ever reached by lost ups
        pairs.keys[pairs.count++] = {physical, code};
    }
    key_press(code);
}

void deliver_key_up(int32_t physical, int32_t code) {
    bool released = false;
    if (physical != UNKNOWN_PHYSICAL_KEY) {
        for (int32_t i = 0; i < pairs.count;) {
            if (pairs.keys[i].physical == physical) {
                release_entry(i);
                released = true;
            } else {
                ++i;
            }
        }
    }
    if (released) return;
    int32_t i = find_unknown_down(physical, code);
    if (i >= 0) {
        release_entry(i);
        return;
    }
    // A modifier key reported held at start-up has no down here; its up still counts.
    if (code >= KEY_RIGHT_SHIFT && code <= KEY_LEFT_ALT && key_is_down(code)) key_release(code);
}

void release_stale_modifiers(const RawKey& raw) {
    if (!raw.known) return;
    const bool down[3] = {raw.shift, raw.ctrl, raw.alt};
    for (int g = 0; g < 3; ++g) {
        if (down[g]) continue;
        for (int32_t code : MODIFIER_GROUPS[g]) {
            bool delivered = false;
            for (int32_t i = 0; i < pairs.count;) {
                if (pairs.keys[i].code == code) {
                    remove_at(i);
                    delivered = true;
                } else {
                    ++i;
                }
            }
            if (delivered || key_is_down(code)) key_release(code);
        }
    }
}

int32_t unpaired_key_count() {
    return pairs.count;
}

void reset_key_pairing() {
    pairs.count = 0;
}
