// Small pictures of a palette image for drawing tests: one string per row, '.' for colour
// 0 and a hex digit for any other colour.
#pragma once

#include <string>
#include <vector>

#include "screen/image.h"

using Picture = std::vector<std::string>;

// The rectangle of `width` x `height` pixels whose top-left pixel is (left, top).
inline Picture picture_of(const Image* image, int left, int top, int width, int height) {
    static const char DIGITS[] = "0123456789ABCDEF";
    Picture rows;
    for (int row = top; row < top + height; ++row) {
        std::string line;
        for (int column = left; column < left + width; ++column) {
            uint8_t value = image->pixels[column + row * image->width];
            line += value == 0 ? '.' : DIGITS[value & 15];
        }
        rows.push_back(line);
    }
    return rows;
}

// Writes a picture into a palette image: '.' is colour 0, a hex digit its value.
inline void load_picture(Image* image, int left, int top, const Picture& rows) {
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            char ch = rows[r][c];
            int value = ch == '.' ? 0 : (ch <= '9' ? ch - '0' : ch - 'A' + 10);
            image->pixels[(left + int(c)) + (top + int(r)) * image->width] = uint8_t(value);
        }
    }
}

// Number of non-zero pixels of a palette image.
inline size_t painted_count(const Image* image) {
    size_t count = 0;
    for (size_t i = 0; i < size_t(image->width) * image->height; ++i)
        count += image->pixels[i] != 0;
    return count;
}

// Number of non-zero pixels in the rectangle.
inline size_t painted_count_in(const Image* image, int left, int top, int width, int height) {
    size_t count = 0;
    for (const std::string& line : picture_of(image, left, top, width, height)) {
        for (char c : line) count += c != '.';
    }
    return count;
}
