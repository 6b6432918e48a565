// Turning a palette image's index bytes into 32-bit colours.
#pragma once

#include <cstddef>
#include <cstdint>

// out[i] = palette[indices[i]] for n pixels; palette has 256 entries.
void expand_palette_indices(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                            size_t n);
