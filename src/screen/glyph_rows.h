// Glyph rows drawn a whole row at a time: the eight pixels of a glyph row on a palette image are
// one aligned eight-byte word, so a character costs one store per row instead of eight pixel
// writes. Gives exactly the pixels of the pixel-by-pixel drawing (the colours masked, the
// untouched pixels of print modes 1 and 2 kept) and declines every case where it cannot.
#pragma once

#include <cstdint>

struct Image;

// Draws `rows` rows of an eight-pixel-wide glyph (one byte per pixel, non-zero = ink) with its
// top-left pixel at (x0, y0) in the image's print mode and colours. Returns false, having drawn
// nothing, unless the image is a palette image, the print mode draws, the cell lies inside the
// image and each row of the cell is an aligned word.
bool draw_glyph_rows(Image* image, const uint8_t* glyph, int32_t rows, int32_t x0, int32_t y0);
