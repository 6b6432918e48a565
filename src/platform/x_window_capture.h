// Reading back what a window shows, for the test tools.
#pragma once

#include <cstdint>
#include <vector>

// The window's contents as 0xRRGGBB pixels, row by row from the top; false when the window
// cannot be read (no display, no such window, a window not wholly on the screen, or a visual
// other than 24/32-bit true colour).
bool capture_window(unsigned long window, std::vector<uint32_t>* pixels, int32_t* width,
                    int32_t* height);
