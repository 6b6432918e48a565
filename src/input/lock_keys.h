// The lock and modifier keys as the operating system reports them: the start-up report and
// the lock-key upkeep of the runtime loop thread.
#pragma once

#include "platform/key_state.h"

// Start-up: reports the lock keys that are on and the lock and modifier keys that are held,
// refreshes the BIOS key flags, then empties the key buffer whatever the reports put into it.
void report_initial_key_states(const LockKeyState& state);

// Runtime loop, on iterations that produce no frame: brings Scroll Lock, Caps Lock and Num Lock
// in the held-key list into step with the system's toggles, each on its own.
void synchronise_lock_keys();
void synchronise_lock_keys_with(const LockKeyState& state);
