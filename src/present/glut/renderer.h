// The renderer: shows the newest frame in the window through OpenGL. Window thread only.
#pragma once

#include <cstdint>

// The display callback.
void render_display();
// The window lost part of its contents: the next display callback draws even an old frame.
void note_window_exposed();
// The window has the given size now (the reshape callback): the renderer draws for it.
void note_window_reshaped(int width, int height);
// True while a redraw may be wanted without a new frame: a full-screen change or a resize in
// progress, a pause, or a picture drawn during a pause and not yet shown.
bool redraw_may_come_without_frame();

// A texture-backed image; the handle in hardware_images, 0 when the list is full.
int32_t create_hardware_image(int32_t width, int32_t height, const uint32_t* pixels,
                              uint32_t flags);
void free_hardware_img(int32_t handle);

// Appends one rectangle to the triangle batch: destination corners and source texel corners,
// both inclusive. A negative target means the window.
void draw_textured_quad(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t image,
                        int32_t target, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
                        bool blend, bool smooth);
// Draws and empties the batch.
void flush_quads();
