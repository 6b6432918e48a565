/*
 * Turns the window library's mouse callbacks into two kinds of output: button-mask records
 * appended to the current mouse event queue, and snapshots of the registered mouse device with
 * button, axis and wheel values. Each record carries the whole button mask, built from the newest
 * record already in the queue, so the newest record holds the current button state.
 */
#include "present/mouse_input.h"

#include "present/device_states.h"
#include "present/mouse_queue.h"

namespace {

uint32_t previous_buttons(const MouseEventQueue* q) {
    return q->ring[q->write].buttons;
}

void append_record(int32_t x, int32_t y, uint32_t buttons) {
    MouseEventQueue* q = mouse_queue(current_mouse_queue);
    if (!q || !q->ring) return;
    // Coordinates are cut to 16 bits, and the movement fields stay 0.
    MouseEventRecord r{static_cast<int16_t>(x), static_cast<int16_t>(y), buttons, 0, 0};
    append_mouse_event(q, r);
}

void snapshot_wheel_step(float value) {
    InputDevice* mouse = registered_device(MOUSE_DEVICE);
    if (!mouse) return;
    uint8_t* s = append_snapshot(mouse);
    // A wheel step is a pulse: wheel index 2 takes the value in one snapshot and falls back to 0
    // in the next.
    if (s) set_snapshot_wheel(mouse, s, 2, value);
    s = append_snapshot(mouse);
    if (s) set_snapshot_wheel(mouse, s, 2, 0.0f);
}

}  // namespace

float normalised_axis(int32_t v, int32_t size) {
    if (size < 2) return 0.0f;
    if (v < 0) v = 0;
    if (v > size - 1) v = size - 1;
    // For a 640-pixel frame, 0 gives -1, 639 gives +1 and 320 gives about 0.0016.
    return static_cast<float>(v) / static_cast<float>(size - 1) * 2.0f - 1.0f;
}

void record_mouse_button(int32_t button, bool pressed, int32_t x, int32_t y) {
    int32_t n = button + 1;
    MouseEventQueue* q = mouse_queue(current_mouse_queue);
    if (q && q->ring) {
        uint32_t buttons = previous_buttons(q);
        // Buttons past 32 still append a record, with the mask unchanged.
        if (n >= 1 && n <= 32) {
            uint32_t mask = 1u << (n - 1);
            buttons = pressed ? buttons | mask : buttons & ~mask;
        }
        append_record(x, y, buttons);
    }
    // Only buttons 1 to 3 reach the device's buttons, as 0 to 2. Wheel buttons 4 and 5 turn their
    // presses into steps of -1 and +1, and their releases are ignored.
    if (n >= 1 && n <= 3) {
        InputDevice* mouse = registered_device(MOUSE_DEVICE);
        uint8_t* s = mouse ? append_snapshot(mouse) : nullptr;
        if (s) set_snapshot_button(mouse, s, n - 1, pressed ? 1 : 0);
    } else if (pressed && n == WHEEL_UP_BUTTON) {
        snapshot_wheel_step(-1.0f);
    } else if (pressed && n == WHEEL_DOWN_BUTTON) {
        snapshot_wheel_step(1.0f);
    }
}

void record_mouse_wheel(int32_t wheel, int32_t direction, int32_t x, int32_t y) {
    if (direction == 0) return;
    // Direction > 0 gives button index 3 (button 4). The press and release below therefore reach
    // the step path and leave the mask as it was.
    int32_t button = (direction > 0 ? WHEEL_UP_BUTTON : WHEEL_DOWN_BUTTON) - 1;
    record_mouse_button(button, true, x, y);
    record_mouse_button(button, false, x, y);
}

void record_mouse_motion(int32_t x, int32_t y, int32_t frame_width, int32_t frame_height) {
    MouseEventQueue* q = mouse_queue(current_mouse_queue);
    if (q && q->ring) {
        uint32_t buttons = previous_buttons(q);
        append_record(x, y, buttons);
        append_record(x, y, buttons);
    }
    InputDevice* mouse = registered_device(MOUSE_DEVICE);
    uint8_t* s = mouse ? append_snapshot(mouse) : nullptr;
    if (!s) return;
    set_snapshot_axis(mouse, s, 0, normalised_axis(x, frame_width));
    set_snapshot_axis(mouse, s, 1, normalised_axis(y, frame_height));
}
