// The renderer's state that lives beyond one redraw, and the requests other parts of the
// runtime make of it. The renderer itself (src/present/glut) runs on the window thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "input/fullscreen_cycle.h"  // fullscreen_mode, fullscreen_request, fullscreen_smooth
#include "present/render_geometry.h"

extern int32_t software_screen_hardware_frame;  // handle of the shown frame's texture image
extern uint64_t last_rendered_frame_number;
extern int32_t window_width;  // client size last reported by the reshape callback
extern int32_t window_height;
extern int32_t window_reshaped;
extern int32_t reshape_pending;
extern int32_t window_follows_frame;
extern int32_t resize_mode;  // 0 unscaled, 1 scaled, 2 scaled and smoothed
extern int32_t previous_frame_width;
extern int32_t previous_frame_height;
extern Destination destination;
extern double refresh_rate;

// Projection modes of the GL state cache.
constexpr int32_t PROJECTION_UNKNOWN = 0;
constexpr int32_t PROJECTION_2D = 1;
constexpr int32_t PROJECTION_3D = 2;
constexpr int32_t PROJECTION_RESET = 3;

// What the renderer last told GL; each setter skips the GL call when nothing changes.
struct GlStateCache {
    int32_t target_descriptor;   // 0 = none
    int32_t texture_parameters;  // 0 = none
    int32_t render_target;       // 0 = the window, -1 = not yet set
    int32_t bound_texture;       // hardware image handle, -1 = none
    int32_t projection_mode;
    int32_t blend;  // -1 = not yet set
    int32_t depth;
    int32_t cull;
};
extern GlStateCache gl_state;

void reset_gl_state_cache();

// Start-up's first step: the three frame slots and the producer's caches, the renderer's
// state and its GL state cache in their start values.
void reset_presentation_state();
