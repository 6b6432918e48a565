#include "graphics/lines.h"

#include <cmath>
#include <cstdlib>

#include "screen/checked_convert.h"
#include "screen/image.h"
#include "screen/pixels.h"

namespace {

struct Rectangle {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

bool inside(const Rectangle& r, int32_t x, int32_t y) {
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

// A crossing on an edge: narrowed to single precision, then rounded, ties to even.
int32_t round_crossing(double value) {
    return round_float_even_to_int32(float(value));
}

// Moves the endpoint (x, y) of a line whose other end is (ox, oy) onto the first edge of the
// rectangle that the line crosses within the edge's extent. False when it crosses none.
bool move_onto_edge(const Rectangle& r, int32_t& x, int32_t& y, int32_t ox, int32_t oy) {
    double dx = double(ox) - x;
    double dy = double(oy) - y;
    // A zero divisor gives an infinite (or NaN) quotient, which fails the tests that need it.
    double sx = dx / std::fabs(dy);
    double sy = dy / std::fabs(dx);
    if (x > r.right && sx < 0) {
        double cy = y + (double(x) - r.right) * sy;
        if (r.top <= cy && cy <= r.bottom) {
            x = r.right;
            y = round_crossing(cy);
            return true;
        }
    }
    if (x < r.left && sx > 0) {
        double cy = y + (double(r.left) - x) * sy;
        if (r.top <= cy && cy <= r.bottom) {
            x = r.left;
            y = round_crossing(cy);
            return true;
        }
    }
    if (y < r.top && sy > 0) {
        double cx = x + (double(r.top) - y) * sx;
        if (r.left <= cx && cx <= r.right) {
            x = round_crossing(cx);
            y = r.top;
            return true;
        }
    }
    if (y > r.bottom && sy < 0) {
        double cx = x + (double(y) - r.bottom) * sx;
        if (r.left <= cx && cx <= r.right) {
            x = round_crossing(cx);
            y = r.bottom;
            return true;
        }
    }
    return false;
}

}  // namespace

ClippedLine clip_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t left, int32_t top,
                      int32_t right, int32_t bottom) {
    const Rectangle r{left, top, right, bottom};
    const ClippedLine hidden{false, x1, y1, x2, y2};
    if (inside(r, x1, y1)) {
        if (x1 == x2 && y1 == y2) return {true, x1, y1, x2, y2};
    } else {
        if (x1 == x2 && y1 == y2) return hidden;
        if ((x1 < left && x2 < left) || (x1 > right && x2 > right) || (y1 < top && y2 < top) ||
            (y1 > bottom && y2 > bottom)) {
            return hidden;
        }
        if (!move_onto_edge(r, x1, y1, x2, y2)) return hidden;
    }
    if (inside(r, x2, y2)) return {true, x1, y1, x2, y2};
    if (!move_onto_edge(r, x2, y2, x1, y1)) return hidden;
    return {true, x1, y1, x2, y2};
}

void draw_pixel_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    const Image* image = write_image();
    ClippedLine line =
        clip_line(x1, y1, x2, y2, image->view_x1, image->view_y1, image->view_x2, image->view_y2);
    if (!line.visible) return;
    // Both endpoints now lie in the view, so the differences are small.
    int32_t dx = std::abs(line.x1 - line.x2);
    int32_t dy = std::abs(line.y1 - line.y2);
    if (dx > dy) {
        float row = float(line.y1);
        float step = float(line.y2 - line.y1) / float(dx);
        int32_t column_step = line.x2 >= line.x1 ? 1 : -1;
        int32_t column = line.x1;
        for (int32_t i = 0; i <= dx; ++i) {
            put_pixel(column, round_half_away_to_int32(row), colour);
            column += column_step;
            row += step;
        }
    } else {
        float column = float(line.x1);
        float step = dy > 0 ? float(line.x2 - line.x1) / float(dy) : 0.0f;
        int32_t row_step = line.y2 >= line.y1 ? 1 : -1;
        int32_t row = line.y1;
        for (int32_t i = 0; i <= dy; ++i) {
            put_pixel(round_half_away_to_int32(column), row, colour);
            row += row_step;
            column += step;
        }
    }
}
