/*
 * Routes key wake-ups and waits through one shared wake signal.
 */
#include "input/key_wake.h"

#include "platform/wake_signal.h"

namespace {
WakeSignal key_wake;
}  // namespace

void wake_key_waiter() {
    raise_wake(key_wake);
}

void wait_for_key_wake(int64_t ms) {
    wait_for_wake(key_wake, ms);
}
