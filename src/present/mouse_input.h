// Mouse events from the window callbacks: records in the current mouse event queue and
// snapshots of the mouse device. Window thread only.
#pragma once

#include <cstdint>

constexpr int32_t WHEEL_UP_BUTTON = 4;
constexpr int32_t WHEEL_DOWN_BUTTON = 5;

// A button press or release; button counts from 0 as the window library reports it.
void record_mouse_button(int32_t button, bool pressed, int32_t x, int32_t y);
// A wheel step: direction > 0 is a press and release of button 4, < 0 of button 5.
void record_mouse_wheel(int32_t wheel, int32_t direction, int32_t x, int32_t y);
// Movement, with or without a button held; the device's axes are the position over the frame
// size, from -1 to +1.
void record_mouse_motion(int32_t x, int32_t y, int32_t frame_width, int32_t frame_height);

// One axis value: clamp(v, 0, size - 1) / (size - 1) * 2 - 1; 0 while the frame is narrower
// than two pixels (no frame has been made yet).
float normalised_axis(int32_t v, int32_t size);
