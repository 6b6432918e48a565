/*
 * Holds the start values of the renderer's lasting state and puts them back. The GL state cache
 * starts with its -1 fields "not yet set", so the first setter call for each of them reaches GL.
 */
#include "present/render_state.h"

#include "present/frame_producer.h"

int32_t software_screen_hardware_frame = 0;
uint64_t last_rendered_frame_number = 0;
int32_t window_width = 640;
int32_t window_height = 400;
int32_t window_reshaped = 0;
int32_t reshape_pending = 1;
int32_t window_follows_frame = 1;
int32_t resize_mode = 0;
int32_t previous_frame_width = 640;
int32_t previous_frame_height = 400;
Destination destination{};
double refresh_rate = 60.0;
GlStateCache gl_state{0, 0, -1, -1, PROJECTION_UNKNOWN, -1, -1, -1};

void reset_gl_state_cache() {
    gl_state = GlStateCache{0, 0, -1, -1, PROJECTION_UNKNOWN, -1, -1, -1};
}

void reset_presentation_state() {
    reset_frame_production();
    reset_gl_state_cache();
}
