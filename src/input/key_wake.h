// Lets the line editor wait for a key instead of looking every 10 ms: whoever delivers a key
// (or ends the program) raises the wake-up, and a waiting editor looks at once.
#pragma once

#include <cstdint>

// A key was pressed or released, or the program is stopping.
void wake_key_waiter();
// Waits up to ms milliseconds (scaled like sleep_ms), less when woken; a wake-up raised since
// the last wait ends it at once.
void wait_for_key_wake(int64_t ms);
