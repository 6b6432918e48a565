/*
 * Draws the newest frame from the shared slots into the GLUT window with fixed-function OpenGL,
 * and manages the hardware images (textures) it draws with. render_display runs redraw, which
 * picks a slot, decides whether anything needs drawing, resizes or switches the window to full
 * screen, then clears it and draws the software frame and letterbox bands as textured quads. Quads
 * wait in a vertex batch until flush_quads draws them. Every GL state setter flushes first and
 * skips calls that the gl_state cache shows to be redundant, so code that changes GL state behind
 * that cache must flush and clear it.
 */
#include "present/glut/renderer.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/errors.h"
#include "core/start_words.h"
#include "present/frame_slots.h"
#include "present/hardware_image.h"
#include "present/redraw_decision.h"
#include "present/render_geometry.h"
#include "present/render_state.h"
#include "present/runtime_handle_lists.h"
#include "present/texture_upload.h"

namespace {

constexpr int32_t WINDOW_TARGET = 0;
// LAYER_POSITIONS and LETTERBOX_LAYER are both 5, so the last position of the layer loop is the
// letterbox one.
constexpr int32_t LAYER_POSITIONS = 5;
constexpr int32_t LETTERBOX_LAYER = 5;

// The triangle batch: two floats per vertex in each array.
struct TriangleBatch {
    float* positions;
    // Capacities count floats, not vertices, and each array grows on its own.
    size_t position_capacity;  // floats
    float* coords;
    size_t coord_capacity;
    // Vertices appended since the last flush; each takes two floats in both arrays.
    size_t vertices;
};
TriangleBatch batch{};

// Makes render_display return at once when it is called again while a redraw runs.
bool redraw_running = false;
// Set by the expose hook (inside Xlib, possibly on another thread's round trip).
std::atomic<bool> window_exposed{false};
// The last redraw was made while paused, so the window still shows an older picture.
bool redraw_unpresented = false;
// Handle of a 1x1 black hardware image, made on first need and made again if the handle stops
// being valid.
int32_t letterbox_image = 0;
int32_t windowed_x = 0;  // window position before full screen
int32_t windowed_y = 0;

HardwareImage* hardware_image(int32_t handle) {
    auto* image = static_cast<HardwareImage*>(list_item(handle_lists.hardware_images, handle));
    return image != nullptr && image->valid ? image : nullptr;
}

// Clears queued GL error flags so that the next glGetError reports only the call in between;
// capped at 16 reads so the loop ends even if errors keep coming.
void drain_gl_errors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

bool gl_upload(void*, const uint32_t* pixels, int32_t w, int32_t h) {
    drain_gl_errors();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    bool ok = glGetError() == GL_NO_ERROR;
    drain_gl_errors();
    return ok;
}

int32_t gl_build_mipmaps(void*, const uint32_t* pixels, int32_t w, int32_t h) {
    drain_gl_errors();
    GLint result =
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    GLenum error = glGetError();
    drain_gl_errors();
    // gluBuild2DMipmaps returns 0 on success; its own error code is passed on first, else the GL
    // error, so any nonzero result means failure.
    return result != 0 ? int32_t(result) : int32_t(error);
}

void forget_bound_texture() {
    // Quads in the batch were set up against the bound texture, so they are drawn before the cache
    // is cleared; -1 makes the next bind_hardware_image bind again.
    flush_quads();
    gl_state.bound_texture = -1;
}

void upload_hardware_image(HardwareImage* image, const uint32_t* pixels) {
    // Binding a new texture bypasses the cache, so the cache is cleared both before and after.
    forget_bound_texture();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    image->texture = texture;
    const TextureUploader uploader{gl_upload, gl_build_mipmaps, nullptr};
    // The upload mode and texture size reported here decide the filters and texture coordinates
    // that draw_textured_quad uses later.
    UploadResult result = upload_with_fallbacks(uploader, pixels, image->width, image->height);
    image->upload_mode = result.upload_mode;
    image->texture_width = result.texture_width;
    image->texture_height = result.texture_height;
    forget_bound_texture();
}

// Puts new pixels of the same size into an image's texture. False when that cannot be done (an
// image of another size, a padded or mipmapped texture, a GL error): then a new image is made.
bool refill_hardware_image(int32_t handle, int32_t width, int32_t height, const uint32_t* pixels) {
    HardwareImage* image = hardware_image(handle);
    // Only a direct upload has a texture of exactly the image's size, which a full glTexSubImage2D
    // replacement needs.
    if (image == nullptr || image->texture == 0 || image->upload_mode != UPLOAD_DIRECT ||
        image->width != width || image->height != height) {
        return false;
    }
    forget_bound_texture();
    glBindTexture(GL_TEXTURE_2D, image->texture);
    drain_gl_errors();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    const bool ok = glGetError() == GL_NO_ERROR;
    drain_gl_errors();
    forget_bound_texture();
    return ok;
}

void release_pending_pixels(HardwareImage* image) {
    // Borrowed pixels are only dropped, never freed.
    if (image->owns_pending_pixels) std::free(image->pending_pixels);
    image->pending_pixels = nullptr;
    image->owns_pending_pixels = 0;
}

// --- GL state setters: each skips the GL call when the cache says nothing changes -----------

void set_blend(int32_t on) {
    if (gl_state.blend == on) return;
    // The batched quads must be drawn under the state they were added with, so each setter flushes
    // before it changes anything.
    flush_quads();
    if (on) {
        glEnable(GL_BLEND);
        if (framebuffer_objects_supported.load() && glBlendFuncSeparateEXT != nullptr) {
            // Colours blend by source alpha, while destination alpha becomes source alpha plus
            // destination alpha.
            glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        } else {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
    } else {
        glDisable(GL_BLEND);
    }
    gl_state.blend = on;
}

void set_depth_off() {
    if (gl_state.depth == 0) return;
    flush_quads();
    glDisable(GL_DEPTH_TEST);
    // The alpha test is set to always pass, so no fragment is discarded for its alpha.
    glAlphaFunc(GL_ALWAYS, 0.0f);
    gl_state.depth = 0;
}

void set_cull_off() {
    if (gl_state.cull == 0) return;
    flush_quads();
    glDisable(GL_CULL_FACE);
    gl_state.cull = 0;
}

void select_window_target() {
    if (gl_state.render_target == WINDOW_TARGET) return;
    flush_quads();
    if (framebuffer_objects_supported.load() && glBindFramebufferEXT != nullptr) {
        // Framebuffer 0 is the window's own.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    gl_state.render_target = WINDOW_TARGET;
}

void set_projection_2d() {
    if (gl_state.projection_mode == PROJECTION_2D) return;
    flush_quads();
    // After a reset, the fixed 2D state is set up again; setting gl_state.blend to -1 makes
    // set_blend issue its GL calls whatever the cache held.
    if (gl_state.projection_mode != PROJECTION_3D) {
        glColor4f(1, 1, 1, 1);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_LIGHTING);
        gl_state.blend = -1;
        set_blend(1);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glCullFace(GL_BACK);
    }
    // A zero size is raised to 1, since glOrtho rejects equal left and right or bottom and top.
    const int32_t w = window_width > 0 ? window_width : 1;
    const int32_t h = window_height > 0 ? window_height : 1;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // y grows downward in window pixels.
    glScalef(1, -1, 1);
    // Applied to a vertex before the projection, this maps y to h - y: for h = 400, y = 10 ends at
    // 390, ten pixels below the top.
    glTranslatef(0, float(-h), 0);
    glViewport(0, 0, w, h);
    gl_state.projection_mode = PROJECTION_2D;
}

void bind_hardware_image(int32_t handle, HardwareImage* image) {
    // A deferred image gets its texture on first bind, and its pending pixels are released once
    // uploaded.
    if (image->texture == 0 && image->pending_pixels != nullptr) {
        upload_hardware_image(image, image->pending_pixels);
        release_pending_pixels(image);
    }
    if (gl_state.bound_texture == handle) return;
    flush_quads();
    glBindTexture(GL_TEXTURE_2D, image->texture);
    gl_state.bound_texture = handle;
    // Without framebuffer object support, the filter caches are cleared on every bind, so
    // draw_textured_quad sets both filters again.
    if (!framebuffer_objects_supported.load()) {
        image->magnification_filter = -1;
        image->minification_filter = -1;
    }
}

void set_texture_parameter(int32_t& cached, GLenum name, int32_t value) {
    if (cached == value) return;
    flush_quads();
    glTexParameteri(GL_TEXTURE_2D, name, value);
    cached = value;
}

bool grow_batch(size_t more) {
    // Example: an empty batch asked for 6 vertices needs 12 floats; positions grow to 0*2+18 = 18
    // and coords to 0*2+12 = 12. On a failed realloc the old array stays and the caller drops the
    // quad.
    const size_t needed = (batch.vertices + more) * 2;
    if (needed > batch.position_capacity) {
        size_t capacity = batch.position_capacity * 2 + 18;
        if (capacity < needed) capacity = needed;
        auto* grown = static_cast<float*>(std::realloc(batch.positions, capacity * sizeof(float)));
        if (grown == nullptr) return false;
        batch.positions = grown;
        batch.position_capacity = capacity;
    }
    if (needed > batch.coord_capacity) {
        size_t capacity = batch.coord_capacity * 2 + 12;
        if (capacity < needed) capacity = needed;
        auto* grown = static_cast<float*>(std::realloc(batch.coords, capacity * sizeof(float)));
        if (grown == nullptr) return false;
        batch.coords = grown;
        batch.coord_capacity = capacity;
    }
    return true;
}

void append_vertex(float x, float y, float u, float v) {
    // There is no bounds check here; callers run grow_batch first.
    batch.positions[batch.vertices * 2] = x;
    batch.positions[batch.vertices * 2 + 1] = y;
    batch.coords[batch.vertices * 2] = u;
    batch.coords[batch.vertices * 2 + 1] = v;
    ++batch.vertices;
}

// --- the redraw -------------------------------------------------------------------------------

void size_window_to_frame(int32_t fw, int32_t fh) {
    // Skipped while in full screen or while a switch is pending, when the window need not match
    // the frame.
    if (fullscreen_mode.load() != 0 || fullscreen_request.load() != -1) return;
    const bool size_changed = fw != previous_frame_width || fh != previous_frame_height;
    previous_frame_width = fw;
    previous_frame_height = fh;
    if (window_needs_reshape(fw, fh, window_width, window_height, window_follows_frame != 0,
                             size_changed)) {
        glutReshapeWindow(fw, fh);
        glutPostRedisplay();
        // reshape_pending stays set until note_window_reshaped reports the new size.
        reshape_pending = 1;
    }
}

void switch_fullscreen(int32_t fw, int32_t fh) {
    const FullscreenStep step =
        plan_fullscreen(fullscreen_request.load(), fullscreen_mode.load(), reshape_pending);
    // Returning here leaves fullscreen_request as it was, so the switch is tried again on a later
    // redraw.
    if (!step.apply) return;
    if (step.leave) {
        // Without a window manager the window must be put back where it was by hand.
        reshape_pending = 1;
        glutLeaveFullScreen();
        glutPositionWindow(windowed_x, windowed_y);
        glutReshapeWindow(fw, fh);
        glutPostRedisplay();
    }
    if (step.enter) {
        // The windowed position is saved before the move to the origin, so that leaving full
        // screen can restore it.
        windowed_x = glutGet(GLUT_WINDOW_X);
        windowed_y = glutGet(GLUT_WINDOW_Y);
        // Full screen without a window manager keeps the window's own offset unless the
        // window is first put at the origin.
        glutPositionWindow(0, 0);
        glutFullScreen();
    }
    fullscreen_mode.store(step.new_mode);
    fullscreen_request.store(-1);
}

void draw_software_screen(int32_t layer, const FrameSlot& slot, bool is_new, int32_t fw,
                          int32_t fh) {
    // Only a new frame needs uploading; otherwise the texture from the last redraw already holds
    // the shown slot's pixels.
    if (software_screen_hardware_frame != 0 && is_new) {
        // A frame of the size shown before goes into the same texture: a texture made and
        // deleted for every frame costs a fresh allocation and its page faults each time.
        if (refill_hardware_image(software_screen_hardware_frame, fw, fh, slot.pixels)) {
            is_new = false;
        } else {
            free_hardware_img(software_screen_hardware_frame);
            software_screen_hardware_frame = 0;
        }
    }
    // An image is also made when none exists, as on the first redraw or after a failed refill
    // freed it.
    if (is_new || software_screen_hardware_frame == 0) {
        software_screen_hardware_frame = create_hardware_image(fw, fh, slot.pixels, 0);
    }
    if (software_screen_hardware_frame == 0) {
        show_alert("Invalid software_screen_hardware_frame!!");
        return;
    }
    const HardwareImage* image = hardware_image(software_screen_hardware_frame);
    if (image == nullptr) {
        show_alert("Invalid software_screen_hardware_frame!");
        return;
    }
    // Frame coordinates are inclusive, so 0 to fw-1 covers fw pixels; blending is used only above
    // layer 1.
    draw_textured_quad(0, 0, fw - 1, fh - 1, software_screen_hardware_frame, WINDOW_TARGET, 0, 0,
                       image->width - 1, image->height - 1, layer > 1, destination.smooth);
    flush_quads();
}

void draw_letterbox(int32_t fw, int32_t fh) {
    PixelRect bands[2];
    int count = letterbox_bands(destination, fw, fh, window_width, window_height, bands);
    if (count == 0) return;
    if (letterbox_image == 0 || hardware_image(letterbox_image) == nullptr) {
        const uint32_t black = 0;
        // One black texel is stretched over each band; the source rectangle 0,0 to 0,0 samples
        // only that texel.
        letterbox_image = create_hardware_image(1, 1, &black, 0);
        if (letterbox_image == 0) return;
    }
    for (int i = 0; i < count; ++i) {
        draw_textured_quad(bands[i].x1, bands[i].y1, bands[i].x2, bands[i].y2, letterbox_image,
                           WINDOW_TARGET, 0, 0, 0, 0, false, false);
    }
    flush_quads();
}

void redraw() {
    bool is_new = false;
    // This is called even when nothing will be drawn, so each redraw marks the newest ready slot
    // shown and frees the older ones.
    const int chosen = choose_render_slot(&is_new);
    if (chosen < 0) return;

    const uint64_t latest = latest_frame_number.load(std::memory_order_acquire);
    const bool is_paused = paused.load() != 0;
    RedrawCauses causes{};
    causes.new_frame = is_new;
    causes.fullscreen_requested = fullscreen_request.load() != -1;
    causes.window_reshaped = window_reshaped != 0;
    // exchange also clears the flag, so one expose causes one redraw.
    causes.window_exposed = window_exposed.exchange(false);
    causes.unpresented = redraw_unpresented;
    causes.paused = is_paused;
    // Skipped produce ticks still advance the frame number; the picture is the same, so the
    // window already shows what a redraw would draw: it counts as rendered.
    if (!redraw_needed(causes)) {
        last_rendered_frame_number = latest;
        return;
    }
    const FrameSlot& slot = frame_slots[chosen];
    const int32_t fw = slot.width;
    const int32_t fh = slot.height;
    window_reshaped = 0;

    // Window width and height change only when the reshape callback arrives, so the destination
    // computed below fits the current window until then.
    size_window_to_frame(fw, fh);
    switch_fullscreen(fw, fh);

    destination = compute_destination(fw, fh, window_width, window_height, fullscreen_mode.load(),
                                      resize_mode, fullscreen_smooth.load() != 0);
    const int32_t software_layer = software_layer_order.load();
    // Position 0 clears the window, software_layer_order (1 at start) places the frame, and
    // position 5 draws letterbox bands over the edges; the other positions draw nothing.
    for (int32_t layer = 0; layer <= LAYER_POSITIONS; ++layer) {
        if (layer == 0) {
            select_window_target();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (layer == software_layer) {
            draw_software_screen(layer, slot, is_new, fw, fh);
        } else if (layer == LETTERBOX_LAYER) {
            if (destination.letterbox != LETTERBOX_NONE) draw_letterbox(fw, fh);
        }
        // The hardware-image layers replay drawing commands; this program issues none.
    }
    last_rendered_frame_number = latest;
    // A paused redraw stays in the back buffer with no swap; the flag makes the next redraw draw
    // again and present it.
    redraw_unpresented = is_paused;
    if (!is_paused) glutSwapBuffers();
}

}  // namespace

void note_window_exposed() {
    window_exposed.store(true);
}

void note_window_reshaped(int width, int height) {
    window_width = width;
    window_height = height;
    reshape_pending = 0;
    window_reshaped = 1;
    // The next drawing sets the projection up for the new size.
    gl_state.projection_mode = PROJECTION_RESET;
}

// True when a redraw could have work without a new frame: a pending full-screen request or
// reshape, an unhandled reshape or expose, an unpresented paused picture, or a pause.
bool redraw_may_come_without_frame() {
    return fullscreen_request.load() != -1 || reshape_pending != 0 || window_reshaped != 0 ||
           window_exposed.load() || redraw_unpresented || paused.load() != 0;
}

void render_display() {
    if (redraw_running) return;
    redraw_running = true;
    redraw();
    redraw_running = false;
}

int32_t create_hardware_image(int32_t width, int32_t height, const uint32_t* pixels,
                              uint32_t flags) {
    const int32_t handle = list_add(handle_lists.hardware_images);
    // Handle 0 means the list could not add an item; callers test for 0.
    if (handle == 0) return 0;
    auto* image = static_cast<HardwareImage*>(list_item(handle_lists.hardware_images, handle));
    image->width = width;
    image->height = height;
    image->valid = 1;
    // -1 in each cached texture parameter makes the first draw set it.
    image->magnification_filter = -1;
    image->minification_filter = -1;
    image->wrap_mode = -1;
    image->upload_mode = UPLOAD_DIRECT;
    image->texture_width = width;
    image->texture_height = height;
    // A deferred image uploads on first bind; with HARDWARE_IMAGE_COPY_PIXELS it keeps its own
    // copy, otherwise the caller's pixels must stay alive until then.
    if (flags & HARDWARE_IMAGE_DEFER_UPLOAD) {
        if (flags & HARDWARE_IMAGE_COPY_PIXELS) {
            const size_t bytes = size_t(width) * size_t(height) * 4;
            image->pending_pixels = static_cast<uint32_t*>(std::malloc(bytes));
            if (image->pending_pixels != nullptr) {
                std::memcpy(image->pending_pixels, pixels, bytes);
                image->owns_pending_pixels = 1;
            }
        } else {
            image->pending_pixels = const_cast<uint32_t*>(pixels);
        }
    } else {
        upload_hardware_image(image, pixels);
    }
    return handle;
}

void free_hardware_img(int32_t handle) {
    HardwareImage* image = hardware_image(handle);
    if (image == nullptr) {
        show_alert("free_hardware_img: image does not exist");
        return;
    }
    // The batch may hold quads that use this texture, so they are drawn before it is deleted.
    if (gl_state.bound_texture == handle) forget_bound_texture();
    if (image->framebuffer != 0 && glDeleteFramebuffersEXT != nullptr) {
        GLuint framebuffer = image->framebuffer;
        glDeleteFramebuffersEXT(1, &framebuffer);
    }
    if (image->depth_texture != 0) {
        GLuint depth = image->depth_texture;
        glDeleteTextures(1, &depth);
    }
    if (image->texture != 0) {
        GLuint texture = image->texture;
        glDeleteTextures(1, &texture);
    }
    release_pending_pixels(image);
    // Clearing valid makes hardware_image refuse the handle.
    image->valid = 0;
    list_remove(handle_lists.hardware_images, handle);
}

void draw_textured_quad(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t image_handle,
                        int32_t target, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2,
                        bool blend, bool smooth) {
    HardwareImage* image = hardware_image(image_handle);
    if (image == nullptr) return;
    if (target < 0) target = WINDOW_TARGET;
    // Corners swap together with their source coordinates: x1 = 10, x2 = 0, sx1 = 0, sx2 = 31
    // becomes x1 = 0, x2 = 10, sx1 = 31, sx2 = 0, so a mirrored request stays mirrored.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(sx1, sx2);
    }
    if (y2 < y1) {
        std::swap(y1, y2);
        std::swap(sy1, sy2);
    }
    // Only the window is ever a render target in this program.
    select_window_target();
    set_projection_2d();
    const PixelRect r = map_frame_rect(destination, x1, y1, x2, y2);

    bind_hardware_image(image_handle, image);
    // Both filters come out linear for a smooth request or a mipmapped texture, and nearest
    // otherwise.
    const int32_t filter = smooth || image->upload_mode == UPLOAD_MIPMAPS ? GL_LINEAR : GL_NEAREST;
    set_texture_parameter(image->minification_filter, GL_TEXTURE_MIN_FILTER, filter);
    set_texture_parameter(image->magnification_filter, GL_TEXTURE_MAG_FILTER,
                          smooth ? GL_LINEAR : filter);
    set_blend(blend ? 1 : 0);
    set_depth_off();
    set_cull_off();
    // Wrapping is set once per image; clamping keeps filtered edge texels from sampling the
    // opposite edge.
    if (image->wrap_mode != GL_CLAMP_TO_EDGE) {
        flush_quads();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        image->wrap_mode = GL_CLAMP_TO_EDGE;
    }

    // A padded texture is larger than its image, so coordinates are taken against the texture's
    // size and the padding is never sampled.
    const bool padded = image->upload_mode == UPLOAD_POWER_OF_TWO;
    const TexCoords t =
        texture_coords(sx1, sy1, sx2, sy2, padded ? image->texture_width : image->width,
                       padded ? image->texture_height : image->height);
    if (!grow_batch(6)) return;
    const float left = float(r.x1);
    const float top = float(r.y1);
    // Right and bottom add 1 because the rectangle is inclusive: x1 = 0 and x2 = 639 span 0 to
    // 640, 640 pixels.
    const float right = float(r.x2 + 1);
    const float bottom = float(r.y2 + 1);
    // The two triangles are top-left, top-right, bottom-left and bottom-left, top-right,
    // bottom-right; they wait in the batch until a state change or flush_quads.
    append_vertex(left, top, t.u1, t.v1);
    append_vertex(right, top, t.u2, t.v1);
    append_vertex(left, bottom, t.u1, t.v2);
    append_vertex(left, bottom, t.u1, t.v2);
    append_vertex(right, top, t.u2, t.v1);
    append_vertex(right, bottom, t.u2, t.v2);
}

void flush_quads() {
    if (batch.vertices == 0) return;
    // The stride of 8 bytes is two packed floats per vertex.
    glVertexPointer(2, GL_FLOAT, 8, batch.positions);
    glTexCoordPointer(2, GL_FLOAT, 8, batch.coords);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(batch.vertices));
    // Emptying the batch keeps its arrays for reuse, so later quads need no new allocation until
    // they outgrow them.
    batch.vertices = 0;
}
