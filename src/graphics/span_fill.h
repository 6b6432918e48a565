// The flood fill's region painted run by run (a scan-line fill).
//
// The region is the same as the breadth-first wave's: every pixel of the view reachable from the
// start by steps left, right, up or down without entering the border colour. Each run of such
// pixels on a row is found, marked in the examined map and painted as a whole, then the rows
// above and below are searched for runs under it. A pixel is tested against the border only
// while it is unexamined, that is before it is painted, and is painted exactly once.
#pragma once

#include <cstddef>
#include <cstdint>

// The view rectangle of a fill, inside the image (bounds inclusive).
struct FillView {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Paints the region around (x, y) (inside the view, not of the border colour) in `fill`, using
// `examined` (zero, one byte per pixel of the image) to mark what it has painted; the map is
// left marked. Palette images (one byte per pixel) and true-colour images whose pixels are
// simply stored (no blending). When its list of runs still to search cannot grow, it raises
// error 7 (out of memory) and stops with the region painted as far as it got; it returns false
// then.
bool fill_spans(uint8_t* pixels, uint8_t* examined, uint32_t width, const FillView& view, int32_t x,
                int32_t y, uint8_t border, uint8_t fill);
bool fill_spans(uint32_t* pixels, uint8_t* examined, uint32_t width, const FillView& view,
                int32_t x, int32_t y, uint32_t border, uint32_t fill);

// Grows the list of runs still to search (realloc's contract). Tests replace it to make
// the growth fail.
extern void* (*span_list_realloc)(void* list, size_t bytes);
