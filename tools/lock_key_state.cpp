// Prints the lock and modifier key state the X server reports, one "name value" per line.
// Usage: lock-key-state
#include <cstdio>

#include "platform/key_state.h"
#include "platform/x_errors.h"

int main() {
    install_x_error_handlers();
    LockKeyState s = query_lock_key_state();
    const struct {
        const char* name;
        bool value;
    } fields[] = {
        {"caps_lock_on", s.caps_lock_on},       {"num_lock_on", s.num_lock_on},
        {"scroll_lock_on", s.scroll_lock_on},   {"scroll_lock_held", s.scroll_lock_held},
        {"left_shift_held", s.left_shift_held}, {"right_shift_held", s.right_shift_held},
        {"left_ctrl_held", s.left_ctrl_held},   {"right_ctrl_held", s.right_ctrl_held},
        {"left_alt_held", s.left_alt_held},     {"right_alt_held", s.right_alt_held},
    };
    for (const auto& f : fields) std::printf("%s %d\n", f.name, f.value ? 1 : 0);
    return 0;
}
