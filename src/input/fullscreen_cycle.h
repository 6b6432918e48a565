// Windowed and full-screen presentation as the full-screen key (Alt+Enter) cycles it. The
// renderer reads the request and carries it out on the window thread.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int32_t FULLSCREEN_WINDOWED = 0;
constexpr int32_t FULLSCREEN_STRETCHED = 1;
constexpr int32_t FULLSCREEN_ASPECT = 2;  // the frame's aspect ratio kept
constexpr int32_t FULLSCREEN_NO_REQUEST = -1;

extern std::atomic<int32_t> fullscreen_mode;     // the mode shown; written by the renderer
extern std::atomic<int32_t> fullscreen_request;  // the mode asked for, or FULLSCREEN_NO_REQUEST
extern std::atomic<int32_t> fullscreen_smooth;   // full screen drawn with linear filtering

struct FullscreenState {
    int32_t mode;  // the mode shown or asked for
    int32_t smooth;
};

// One press of the full-screen key: stretched, the same smoothed, aspect kept, the same
// smoothed, windowed, and around again.
FullscreenState next_fullscreen_state(FullscreenState current);

// Applies one press to the shared words and asks for a full frame.
void cycle_fullscreen();

// Start values: windowed, no request, not smoothed.
void reset_fullscreen_state();
