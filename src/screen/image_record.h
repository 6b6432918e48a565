// The stored form of an Image: 176 bytes, little-endian, every field at a fixed offset. The
// hand-off file keeps screen page records in this form byte for byte. Pointer fields take 4
// bytes there and mean nothing to another process: they are written as 0 and never read
// back.
#pragma once

#include <cstdint>

#include "screen/image.h"

constexpr uint32_t IMAGE_RECORD_SIZE = 176;

// Writes the image into exactly IMAGE_RECORD_SIZE bytes; reserved bytes are zero.
void image_to_record(const Image& image, uint8_t* record);
// Reads a stored record. The pointer fields (lock_record, pixels, palette) are set to none:
// the caller attaches storage of its own.
void image_from_record(const uint8_t* record, Image& image);
