#include "present/glut/window.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "core/errors.h"
#include "core/start_words.h"
#include "core/stop.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/time.h"
#include "platform/x_close_filter.h"
#include "platform/x_expose_hook.h"
#include "platform/x_frame_wake.h"
#include "platform/x_window_placement.h"
#include "present/glut/input_callbacks.h"
#include "present/glut/renderer.h"
#include "present/produce_clock.h"
#include "present/render_state.h"

namespace {

constexpr unsigned int DISPLAY_MODE = GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH;  // 18
constexpr int FIRST_REDISPLAY_MS = 8;

// A late produce tick is looked for this often until its frame is there.
constexpr int32_t OVERDUE_FRAME_POLL_MS = 2;

// While the runtime loop wakes the window for each new frame, the timer only stands guard.
constexpr int32_t FRAME_WAKE_GUARD_MS = 1000;

// Redisplay timers cannot be cancelled; a timer whose chain is no longer the live one ends
// when it fires.
int timer_chain = 0;
bool timer_waits_long = false;

void on_redisplay_timer(int chain);

// Arms the next redisplay timer of the live chain. While something other than a frame may
// need a redraw (a full-screen change, a resize in progress, a pause, an exposure) it comes
// once per refresh. Otherwise, when the runtime loop can wake the window for each new frame
// (x_frame_wake.h), a frame shows as soon as it is made and the window thread sleeps while
// none is made; the timer only stands guard. Without wakes the timer looks just after each
// produce tick, when a new frame can be there. The timer is re-armed for the whole interval:
// sleeping part of it inside the callback would only add a wake-up.
void arm_redisplay_timer() {
    const int refresh = std::max(int(1000.0 / refresh_rate), 1);
    int delay;
    timer_waits_long = false;
    if (redraw_may_come_without_frame()) {
        delay = refresh;
    } else if (frame_wakes_available()) {
        delay = FRAME_WAKE_GUARD_MS;
        timer_waits_long = true;
    } else {
        delay = redisplay_delay_ms(monotonic_us(), last_produce_tick_us(), refresh,
                                   OVERDUE_FRAME_POLL_MS);
    }
    glutTimerFunc(unsigned(delay), on_redisplay_timer, timer_chain);
}

void on_redisplay_timer(int chain) {
    if (chain != timer_chain) return;
    glutPostRedisplay();
    arm_redisplay_timer();
}

// Resizes, exposures and keys ask for a redraw of their own at once; when what they started
// needs more redraws than a frame brings, the guard's long wait gives way to a new chain.
void on_display() {
    render_display();
    if (timer_waits_long && redraw_may_come_without_frame()) {
        ++timer_chain;
        arm_redisplay_timer();
    }
}

void on_reshape(int width, int height) {
    note_window_reshaped(width, height);
    glutPostRedisplay();
}

// The close button only records the request; the stop sequence ends the process.
void on_close_request() {
    exit_request.fetch_or(1);
    wake_runtime_loop();
}

}  // namespace

void prepare_window_system() {
    XInitThreads();
}

int run_window(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(DISPLAY_MODE);
    glutInitWindowSize(640, 400);
    if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE) == 0) exit_process(1);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutCreateWindow("Untitled");
    // The window library leaves a window without a requested position at (-1, -1) for the
    // window manager to place; without one, its top row and left column would be off the screen.
    if (!window_manager_present(glXGetCurrentDisplay())) glutPositionWindow(0, 0);
    window_created.store(1);
    install_close_filter(glXGetCurrentDisplay(), on_close_request);
    install_expose_hook(glXGetCurrentDisplay(), note_window_exposed);
    install_input_hooks();
    set_message_box_owner(static_cast<unsigned long>(glXGetCurrentDrawable()));

    GLenum glew = glewInit();
    if (glew != GLEW_OK) show_alert(reinterpret_cast<const char*>(glewGetErrorString(glew)));
    if (glewIsSupported("GL_EXT_framebuffer_object")) framebuffer_objects_supported.store(1);

    if (start_frame_wakes(static_cast<unsigned long>(glXGetCurrentDrawable()))) {
        set_frame_ready_notifier(send_frame_wake);
    }
    glutDisplayFunc(on_display);
    glutTimerFunc(FIRST_REDISPLAY_MS, on_redisplay_timer, timer_chain);
    register_input_callbacks();  // keyboard, special keys, mouse and motion
    glutReshapeFunc(on_reshape);
    register_wheel_callback();
    glutMainLoop();
    // The loop returns only if the window is gone some other way than the close request (which
    // the filter keeps from destroying it). Nobody can type into the program any more, so it
    // ends as a close request would: through the stop sequence, with status 0. Returning from
    // here would run the process's exit handlers under the other threads' feet.
    stop_requested.store(1);
    wake_runtime_loop();
    for (;;) sleep_ms(1000);
}
