// The input-device table: entry 1 the keyboard, entry 2 the mouse (entry 0 is never used).
#pragma once

#include <cstdint>

constexpr int INPUT_DEVICE_TABLE_SIZE = 1001;

struct InputDevice {
    int32_t present;
    int32_t kind;  // 2 keyboard, 3 mouse
    const char* description;
    int32_t enabled;
    int32_t button_count;
    int32_t axis_count;
    int32_t wheel_count;
    int32_t state_capacity;
    int32_t state_count;
    uint8_t* state_history;  // state_capacity records of state_record_size bytes
    int32_t state_record_size;
    const char* name;
};

extern InputDevice* input_devices;  // INPUT_DEVICE_TABLE_SIZE zeroed entries
extern int32_t input_device_count;

// A state record: one byte per button, one 32-bit value per axis and wheel, and a trailing
// 64-bit event serial, rounded up to a multiple of 8.
int32_t state_record_size(int32_t buttons, int32_t axes, int32_t wheels);
void allocate_input_device_table();
void register_input_devices();
