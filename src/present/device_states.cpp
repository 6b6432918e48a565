/*
 * Keeps each device's state history as back-to-back fixed-size records in one malloc'd block. A
 * record holds one byte per button, then a 4-byte float per axis, then one per wheel, with the
 * event serial in its last 8 bytes. Offsets come from the device's counts, and memcpy reads the
 * floats and the serial because they need not be aligned. Appending duplicates the newest record
 * so unchanged fields carry over; callers then set only what the event changed.
 */
#include "present/device_states.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Shared by all devices, so serials order events across devices; the first serial stamped is 1.
std::atomic<uint64_t> last_event_serial{0};

size_t record_size(const InputDevice* d) {
    return static_cast<size_t>(d->state_record_size);
}

size_t axis_offset(const InputDevice* d, int32_t axis) {
    // With 3 buttons, axis 1 starts at byte 3 + 4 = 7.
    return static_cast<size_t>(d->button_count) + 4 * static_cast<size_t>(axis);
}

size_t wheel_offset(const InputDevice* d, int32_t wheel) {
    return axis_offset(d, d->axis_count) + 4 * static_cast<size_t>(wheel);
}

size_t serial_offset(const InputDevice* d) {
    // state_record_size must cover the buttons, axes and wheels plus these 8 bytes.
    return record_size(d) - 8;
}

float read_float(const uint8_t* at) {
    float v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void write_float(uint8_t* at, float v) {
    std::memcpy(at, &v, sizeof v);
}

}  // namespace

InputDevice* registered_device(int32_t index) {
    // Device numbers start at 1, so input_devices[0] is never returned.
    if (!input_devices || index < 1 || index > input_device_count) return nullptr;
    InputDevice* d = &input_devices[index];
    if (!d->present || !d->state_history || d->state_count < 1) return nullptr;
    return d;
}

uint8_t* newest_snapshot(InputDevice* d) {
    return d->state_history + static_cast<size_t>(d->state_count - 1) * record_size(d);
}

uint8_t* append_snapshot(InputDevice* d) {
    size_t size = record_size(d);
    // A full history grows by doubling, capped at DEVICE_HISTORY_LIMIT; at the limit the oldest
    // record is shifted out instead, keeping the newest state_count - 1 records.
    if (d->state_count == d->state_capacity) {
        if (d->state_capacity < DEVICE_HISTORY_LIMIT) {
            int32_t capacity = d->state_capacity * 2;
            if (capacity > DEVICE_HISTORY_LIMIT) capacity = DEVICE_HISTORY_LIMIT;
            auto* grown = static_cast<uint8_t*>(
                std::realloc(d->state_history, static_cast<size_t>(capacity) * size));
            if (!grown) return nullptr;
            d->state_history = grown;
            d->state_capacity = capacity;
        } else {
            std::memmove(d->state_history, d->state_history + size,
                         static_cast<size_t>(d->state_count - 1) * size);
            --d->state_count;
        }
    }
    // Needs at least one existing record to copy from.
    uint8_t* previous = newest_snapshot(d);
    uint8_t* next = previous + size;
    std::memcpy(next, previous, size);
    ++d->state_count;
    uint64_t serial = last_event_serial.fetch_add(1) + 1;
    std::memcpy(next + serial_offset(d), &serial, sizeof serial);
    return next;
}

uint8_t snapshot_button(const InputDevice* d, const uint8_t* s, int32_t button) {
    // Out-of-range indexes read as 0 here, and the setters ignore them.
    if (button < 0 || button >= d->button_count) return 0;
    return s[button];
}

void set_snapshot_button(const InputDevice* d, uint8_t* s, int32_t button, uint8_t v) {
    if (button >= 0 && button < d->button_count) s[button] = v;
}

float snapshot_axis(const InputDevice* d, const uint8_t* s, int32_t axis) {
    if (axis < 0 || axis >= d->axis_count) return 0;
    return read_float(s + axis_offset(d, axis));
}

void set_snapshot_axis(const InputDevice* d, uint8_t* s, int32_t axis, float v) {
    if (axis >= 0 && axis < d->axis_count) write_float(s + axis_offset(d, axis), v);
}

float snapshot_wheel(const InputDevice* d, const uint8_t* s, int32_t wheel) {
    if (wheel < 0 || wheel >= d->wheel_count) return 0;
    return read_float(s + wheel_offset(d, wheel));
}

void set_snapshot_wheel(const InputDevice* d, uint8_t* s, int32_t wheel, float v) {
    if (wheel >= 0 && wheel < d->wheel_count) write_float(s + wheel_offset(d, wheel), v);
}

uint64_t snapshot_serial(const InputDevice* d, const uint8_t* s) {
    uint64_t serial;
    std::memcpy(&serial, s + serial_offset(d), sizeof serial);
    return serial;
}
