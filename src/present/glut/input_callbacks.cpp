#include "present/glut/input_callbacks.h"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include "core/stop.h"
#include "input/key_pairing.h"
#include "input/key_translation.h"
#include "platform/key_state.h"
#include "platform/x_key_hook.h"
#include "present/frame_slots.h"
#include "present/mouse_input.h"
#include "present/window_hooks.h"

namespace {

int32_t physical_of(const RawKey& raw) {
    return raw.known ? raw.physical : UNKNOWN_PHYSICAL_KEY;
}

void character_key(unsigned char k, bool down) {
    int32_t modifiers = glutGetModifiers();
    RawKey raw = take_raw_key_event(down, false, k);
    release_stale_modifiers(raw);
    int32_t code = character_key_code(k, modifiers, raw);
    if (down)
        deliver_key_down(physical_of(raw), code);
    else
        deliver_key_up(physical_of(raw), code);
    finish_raw_key_event();
}

void special_key(int key, bool down) {
    RawKey raw = take_raw_key_event(down, true, key);
    release_stale_modifiers(raw);
    int32_t code = special_key_code(key, raw);
    if (down) {
        if (code != 0) deliver_key_down(physical_of(raw), code);
    } else {
        // An up under a number of its own (Alt while Shift is held) still finds its down.
        deliver_key_up(physical_of(raw), code != 0 ? code : NO_KEY_CODE);
    }
    finish_raw_key_event();
}

// A key may ask for full screen or end a pause: the renderer looks at once, not at its next
// timer (it draws nothing when nothing needs drawing).
void on_keyboard(unsigned char k, int, int) {
    character_key(k, true);
    glutPostRedisplay();
}
void on_keyboard_up(unsigned char k, int, int) {
    character_key(k, false);
    glutPostRedisplay();
}
void on_special(int key, int, int) {
    special_key(key, true);
    glutPostRedisplay();
}
void on_special_up(int key, int, int) {
    special_key(key, false);
    glutPostRedisplay();
}

void on_mouse(int button, int state, int x, int y) {
    record_mouse_button(button, state == GLUT_DOWN, x, y);
}

void on_motion(int x, int y) {
    record_mouse_motion(x, y, frame_width.load(), frame_height.load());
}

void on_mouse_wheel(int wheel, int direction, int x, int y) {
    record_mouse_wheel(wheel, direction, x, y);
}

// Every raw key also ends a rest of the runtime loop, whose lock-key upkeep may have work.
void on_scan_code(int32_t scan_code, int32_t direction) {
    keyboard_message_hook(scan_code, direction);
    wake_resting_runtime_loop();
}

}  // namespace

void install_input_hooks() {
    KeyHookCallbacks callbacks{on_scan_code, runtime_event_hook, note_scroll_lock_press};
    install_key_hook(glXGetCurrentDisplay(), callbacks);
}

void register_input_callbacks() {
    glutKeyboardFunc(on_keyboard);
    glutKeyboardUpFunc(on_keyboard_up);
    glutSpecialFunc(on_special);
    glutSpecialUpFunc(on_special_up);
    glutMouseFunc(on_mouse);
    glutMotionFunc(on_motion);
    glutPassiveMotionFunc(on_motion);
}

void register_wheel_callback() {
    glutMouseWheelFunc(on_mouse_wheel);
}
