// Flood fill: paints the region around a point of the write image up to a border colour.
//
// The region is every pixel reachable from the start by steps left, right, up or down
// without entering the border colour or leaving the view. It is painted as a breadth-first
// wave; a byte map marks the pixels already examined, so none is looked at twice.
#pragma once

#include <cstdint>

// Flags of flood_fill besides GRAPHICS_STEP (coordinates.h).
constexpr uint32_t FILL_COLOUR_GIVEN = 2;
constexpr uint32_t FILL_BORDER_GIVEN = 4;
constexpr uint32_t FILL_EXTRA_GIVEN = 8;  // a fifth argument: not supported

// Directions of a frontier entry: the neighbours still worth trying.
constexpr uint8_t FILL_LEFT = 1;
constexpr uint8_t FILL_RIGHT = 2;
constexpr uint8_t FILL_UP = 4;
constexpr uint8_t FILL_DOWN = 8;

// Entries each frontier holds from its creation; a larger wave grows it.
constexpr uint32_t FILL_FRONTIER_CAPACITY = 65536;
// Pixels the examined map covers from its creation; a larger image grows it.
constexpr uint32_t FILL_MAP_PIXELS = 640 * 480;

// For tests only: the most entries a frontier may hold. A wave that needs more takes the path
// of a frontier whose growth failed for want of memory. Stays FILL_FRONTIER_UNLIMITED in the
// program.
constexpr uint32_t FILL_FRONTIER_UNLIMITED = UINT32_MAX;
extern uint32_t fill_frontier_limit;

// Paints the region around (x, y) (current coordinates; relative to the last point with
// GRAPHICS_STEP) in the fill colour, up to the border colour. Both default to the
// foreground colour, the border to the fill. Moves the last point to (x, y).
void flood_fill(float x, float y, uint32_t fill, uint32_t border, uint32_t extra, uint32_t flags);
