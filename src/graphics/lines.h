// Lines between pixel positions, clipped to a rectangle.
#pragma once

#include <cstdint>

struct ClippedLine {
    bool visible;
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
};

// Cuts the line (x1, y1)-(x2, y2) to the rectangle left..right, top..bottom (inclusive).
ClippedLine clip_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t left, int32_t top,
                      int32_t right, int32_t bottom);

// Draws the line between two pixel positions (view origin already applied) into the write
// image, clipped to its view rectangle.
void draw_pixel_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
