// Circles, ellipses and arcs of either, drawn as one-pixel-thin outlines in the write image's
// current coordinates.
#pragma once

#include <cstdint>

// Flags of draw_circle besides GRAPHICS_STEP (coordinates.h).
constexpr uint32_t CIRCLE_COLOUR_GIVEN = 2;
constexpr uint32_t CIRCLE_START_GIVEN = 4;
constexpr uint32_t CIRCLE_END_GIVEN = 8;
constexpr uint32_t CIRCLE_ASPECT_GIVEN = 16;

constexpr double CIRCLE_TWO_PI = 6.283185307179586;
constexpr double CIRCLE_PI = 3.141592653589793;

// The aspect ratio (vertical to horizontal radius) a mode uses when none is given: it makes
// circles look round on the screens of the classic modes with non-square pixels.
double default_circle_aspect(uint16_t compatible_mode);

// Draws the outline of the circle around (x, y) with radius r (in units along x), or an arc
// of it from start to end (radians, counter-clockwise on the screen). A negative angle also
// draws the radius line from the centre to that end of the arc. Moves the last point to the
// centre.
void draw_circle(double x, double y, double r, uint32_t colour, double start, double end,
                 double aspect, uint32_t flags);
