// The x87 unit: 64-bit mantissa, round to nearest, all exceptions masked.
#pragma once

#include <cstdint>

void set_fpu_extended_precision();
uint16_t fpu_control_word();
// Installs handler for arithmetic faults (SIGFPE).
void install_fpe_handler(void (*handler)(int));
