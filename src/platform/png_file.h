// PNG files of 0xRRGGBB pictures, for the test tools.
#pragma once

#include <cstdint>
#include <vector>

bool write_png_rgb(const char* path, const uint32_t* pixels, int32_t width, int32_t height);
// Any PNG, converted to 0xRRGGBB pixels (alpha dropped).
bool read_png_rgb(const char* path, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);
