/*
 * Holds the emulated conventional memory as one 64-byte-aligned static array, which
 * clear_conventional_memory zeroes.
 */
#include "core/memory.h"

#include <cstring>

alignas(64) uint8_t conventional_memory[CONVENTIONAL_MEMORY_SIZE];

void clear_conventional_memory() {
    std::memset(conventional_memory, 0, sizeof conventional_memory);
}
