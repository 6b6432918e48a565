// The emulated conventional memory: the first megabyte of a PC (plus the high area), where
// the runtime keeps the BIOS keyboard words, the tick counter, the permanent string area and
// the fixed screen stores at their classic offsets.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t CONVENTIONAL_MEMORY_SIZE = 1114099;
extern uint8_t conventional_memory[CONVENTIONAL_MEMORY_SIZE];

void clear_conventional_memory();
