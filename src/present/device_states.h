// State histories of the input devices: snapshots of button bytes, axis values and wheel values
// (32-bit floats), each stamped with a 64-bit event serial. Appending copies the newest
// snapshot; the history doubles its capacity up to 1024 snapshots and then drops the oldest.
// Filled on the window thread only.
#pragma once

#include <cstdint>

#include "core/input_devices.h"

constexpr int32_t DEVICE_HISTORY_LIMIT = 1024;
constexpr int32_t KEYBOARD_DEVICE = 1;
constexpr int32_t MOUSE_DEVICE = 2;

// The registered device, or nullptr when it is not (yet) registered.
InputDevice* registered_device(int32_t index);

uint8_t* newest_snapshot(InputDevice* device);
// Appends a copy of the newest snapshot with the next serial and returns it; nullptr when
// memory for a larger history is not available (the history is left as it was).
uint8_t* append_snapshot(InputDevice* device);

uint8_t snapshot_button(const InputDevice* device, const uint8_t* snapshot, int32_t button);
void set_snapshot_button(const InputDevice* device, uint8_t* snapshot, int32_t button, uint8_t v);
float snapshot_axis(const InputDevice* device, const uint8_t* snapshot, int32_t axis);
void set_snapshot_axis(const InputDevice* device, uint8_t* snapshot, int32_t axis, float v);
float snapshot_wheel(const InputDevice* device, const uint8_t* snapshot, int32_t wheel);
void set_snapshot_wheel(const InputDevice* device, uint8_t* snapshot, int32_t wheel, float v);
uint64_t snapshot_serial(const InputDevice* device, const uint8_t* snapshot);
