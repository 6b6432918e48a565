/*
 * Builds the input-device table. The zeroed array is allocated once, with the keyboard in entry 1
 * and the mouse in entry 2. Each device gets a two-record state history whose record size comes
 * from state_record_size.
 */
#include "core/input_devices.h"

#include <cstdlib>

InputDevice* input_devices = nullptr;
int32_t input_device_count = 0;

int32_t state_record_size(int32_t buttons, int32_t axes, int32_t wheels) {
    int32_t size = buttons + 4 * (axes + wheels) + 8;
    // Rounds up to a multiple of 8. For the mouse, 3 + 4 * (3 + 2) + 8 = 31 becomes 32; for the
    // keyboard, 512 + 8 = 520 is kept as it is.
    return (size + 7) & ~7;
}

void allocate_input_device_table() {
    if (!input_devices)
        input_devices =
            static_cast<InputDevice*>(std::calloc(INPUT_DEVICE_TABLE_SIZE, sizeof(InputDevice)));
}

namespace {
void register_device(InputDevice& d, int32_t kind, const char* description, int32_t buttons,
                     int32_t axes, int32_t wheels, const char* name) {
    d.present = 1;
    d.kind = kind;
    d.description = description;
    d.enabled = 1;
    d.button_count = buttons;
    d.axis_count = axes;
    d.wheel_count = wheels;
    d.state_capacity = 2;
    d.state_count = 2;
    d.state_record_size = state_record_size(buttons, axes, wheels);
    // calloc zeroes both records, and a failed allocation leaves state_history null.
    d.state_history = static_cast<uint8_t*>(std::calloc(2, d.state_record_size));
    d.name = name;
}
}  // namespace

void register_input_devices() {
    allocate_input_device_table();
    register_device(input_devices[1], 2, "[KEYBOARD][BUTTON]", 512, 0, 0, "Keyboard");
    register_device(input_devices[2], 3, "[MOUSE][BUTTON][AXIS][WHEEL]", 3, 2, 3, "Mouse");
    input_device_count = 2;
}
