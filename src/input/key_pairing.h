// Pairs the window callbacks' key downs and ups by physical key. The window library may report
// an up with another value than its down (Shift+a goes down as A and up as a when Shift is let
// go first; Alt goes up under another number while Shift is held), and a window that gets the
// focus back sees ups of keys pressed elsewhere. An up therefore releases what its key's downs
// delivered; an up whose down was never seen releases nothing. Window thread only.
#pragma once

#include <cstdint>

#include "platform/raw_key.h"

constexpr int32_t UNKNOWN_PHYSICAL_KEY = -1;
// An up whose value says nothing; only its physical key can pair it.
constexpr int32_t NO_KEY_CODE = INT32_MIN;

// key_press, remembering which physical key delivered the code.
void deliver_key_down(int32_t physical, int32_t code);
// key_release of the codes the key's downs delivered. Without a known physical key the up pairs
// with a down of the same code, else of the same key in the keystroke table (A and a).
void deliver_key_up(int32_t physical, int32_t code);

// The window library on this system does not tell when a modifier went up while the window had
// no focus. A raw event's modifier state says which are really down: held Shift, Ctrl or Alt
// keys that it shows up are released first.
void release_stale_modifiers(const RawKey& raw);

// Number of downs waiting for their ups (tests).
int32_t unpaired_key_count();
void reset_key_pairing();
