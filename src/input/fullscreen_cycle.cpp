#include "input/fullscreen_cycle.h"

#include "core/display_words.h"

std::atomic<int32_t> fullscreen_mode{FULLSCREEN_WINDOWED};
std::atomic<int32_t> fullscreen_request{FULLSCREEN_NO_REQUEST};
std::atomic<int32_t> fullscreen_smooth{0};

FullscreenState next_fullscreen_state(FullscreenState s) {
    if (s.mode == FULLSCREEN_ASPECT && s.smooth == 1) return {FULLSCREEN_WINDOWED, 1};
    if (s.smooth == 1) return {s.mode + 1, 0};
    if (s.mode != FULLSCREEN_WINDOWED) return {s.mode, 1};
    return {FULLSCREEN_STRETCHED, 0};
}

void cycle_fullscreen() {
    int32_t shown = fullscreen_mode.load();
    int32_t request = fullscreen_request.load();
    FullscreenState current{request != FULLSCREEN_NO_REQUEST ? request : shown,
                            fullscreen_smooth.load()};
    FullscreenState next = next_fullscreen_state(current);
    // A press that lands back on the mode shown withdraws a request still waiting, so a quick
    // series of presses cannot leave the window in a mode the last press moved away from.
    fullscreen_request.store(next.mode != shown ? next.mode : FULLSCREEN_NO_REQUEST);
    fullscreen_smooth.store(next.smooth);
    force_full_frame.store(1);
}

void reset_fullscreen_state() {
    fullscreen_mode.store(FULLSCREEN_WINDOWED);
    fullscreen_request.store(FULLSCREEN_NO_REQUEST);
    fullscreen_smooth.store(0);
}
