// Clearing the write image and the unclipped pixel-rectangle fill.
//
// clear_screen erases the whole image, the graphics view or the text scrolling range with a
// fill colour and puts the text cursor at the top of the scrolling range; in a graphics image
// it also moves the last point to the centre of the view. fill_rect is the raw rectangle fill
// that clearing and tab printing use.
#pragma once

#include <cstdint>

struct Image;

// Presence bits of clear_screen.
constexpr uint32_t CLEAR_METHOD_GIVEN = 1;
constexpr uint32_t CLEAR_COLOUR_GIVEN = 2;

// Methods of clear_screen.
constexpr int32_t CLEAR_WHOLE_IMAGE = 0;
constexpr int32_t CLEAR_VIEW = 1;
constexpr int32_t CLEAR_TEXT_RANGE = 2;

// The character of a blank text cell.
constexpr uint8_t BLANK_CHARACTER = 32;

// Clears the write image by the method (0 whole image, 1 graphics view, 2 text scrolling
// range; nothing given clears the view, or on a text image the scrolling range and the last
// row) with the given colour or the background colour. A colour above the image's colour
// mask (true-colour images accept any) or an unknown method raises error 5 before anything
// changes. Nothing happens while an error is pending.
void clear_screen(int32_t method, uint32_t colour, uint32_t presence);

// Fills the inclusive pixel rectangle (x1, y1)-(x2, y2) of a graphics write image with the
// colour: palette images store colour AND colour_mask, true-colour images store or blend it
// as put_pixel does. No view clipping and no coordinate conversion.
void fill_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);

// Writes blank cells (BLANK_CHARACTER with the attribute) over text rows first_row to
// last_row (1-based, inclusive) of a text image; rows outside the image are left out.
void fill_blank_rows(Image* image, int32_t first_row, int32_t last_row, uint8_t attribute);
