#include "graphics/circle.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/errors.h"
#include "graphics/lines.h"
#include "screen/checked_convert.h"
#include "screen/coordinates.h"
#include "screen/image.h"
#include "screen/pixels.h"

namespace {

constexpr int32_t ERROR_ILLEGAL_FUNCTION_CALL = 5;

// The outline is built from 32-bit pixel offsets and a 32-bit step count. A circle whose
// step count would not fit (a radius of about 1.37e9 pixels or more, infinite or not a
// number) has no outline that these positions can describe, so it draws nothing.
constexpr long double STEP_COUNT_LIMIT = 2147483648.0L;

struct Arc {
    double start;
    double end;
    bool start_line;
    bool end_line;
    bool wrap;  // the arc runs from end through 0 to start
};

struct Outline {
    int32_t cx;
    int32_t cy;
    uint32_t colour;
    Arc arc;
    // The write image's view, tested here so that the many points of a large circle that lie
    // outside it cost no call.
    int32_t view_x1;
    int32_t view_y1;
    int32_t view_x2;
    int32_t view_y2;
};

bool arc_contains(const Arc& arc, double angle) {
    if (arc.wrap) return angle <= arc.start || angle >= arc.end;
    return arc.start <= angle && angle <= arc.end;
}

// base + delta; a sum beyond 32 bits lies far outside every image and is clipped anyway.
int32_t offset_pixel(int32_t base, int64_t delta) {
    int64_t sum = int64_t(base) + delta;
    if (sum < INT32_MIN) return INT32_MIN;
    if (sum > INT32_MAX) return INT32_MAX;
    return int32_t(sum);
}

// put_pixel_clipped with the view test done in place.
inline void plot(const Outline& o, int64_t column, int64_t row) {
    if (column < o.view_x1 || column > o.view_x2 || row < o.view_y1 || row > o.view_y2) return;
    put_pixel(int32_t(column), int32_t(row), o.colour);
}

// One offset of the first quadrant, mirrored into all four; each point carries the angle of
// its quadrant walk. The sums are formed in 64 bits: the view lies within 32 bits, so a sum
// beyond them is simply outside it.
void draw_mirrored(const Outline& o, int32_t dx, int32_t dy, const double angles[4]) {
    const int64_t left = int64_t(o.cx) - dx;
    const int64_t right = int64_t(o.cx) + dx;
    const int64_t top = int64_t(o.cy) + dy;
    const int64_t bottom = int64_t(o.cy) - dy;
    if (arc_contains(o.arc, angles[0])) plot(o, right, top);
    if (arc_contains(o.arc, angles[1])) plot(o, left, top);
    if (arc_contains(o.arc, angles[2])) plot(o, left, bottom);
    if (arc_contains(o.arc, angles[3])) plot(o, right, bottom);
}

void draw_radius_line(const Outline& o, double angle, double rx, double ry) {
    int32_t u = round_half_away_to_int32(static_cast<long double>(std::cos(angle)) * rx);
    int32_t v = round_half_away_to_int32(static_cast<long double>(std::sin(angle)) * ry);
    draw_pixel_line(o.cx, o.cy, offset_pixel(o.cx, u), offset_pixel(o.cy, -int64_t(v)), o.colour);
}

// Rotates a unit vector through the first quadrant in n equal steps and mirrors every point.
// A candidate that still touches the last drawn point is held back, so the outline stays one
// pixel thin; the pending point is drawn once the next one has moved on.
void trace_outline(const Outline& o, double rx, double ry, int32_t n) {
    double step = 0.0;
    double sin_step = 0.0;
    double cos_step = 1.0;
    if (n > 0) {  // n = 0 never rotates, so its infinite step is never formed
        step = CIRCLE_PI / 2 / n;
        sin_step = std::sin(step);
        cos_step = std::cos(step);
    }
    double c = 1.0;
    double s = 0.0;
    double angles[4] = {0.0, CIRCLE_PI, CIRCLE_PI, CIRCLE_TWO_PI};
    int32_t last_x = 0;
    int32_t last_y = 0;
    int32_t pending_x = 0;
    int32_t pending_y = 0;
    for (int64_t k = 0;; ++k) {
        // c >= 0 and s <= 0 while tracing: both round the magnitude half up.
        int32_t dx = truncate_to_int32(static_cast<long double>(c) * rx + 0.5L);
        int32_t dy = truncate_to_int32(static_cast<long double>(s) * ry - 0.5L);
        bool draw = true;
        if (k == 0) {
            pending_x = dx;
            pending_y = dy;
        } else {
            draw = std::llabs(int64_t(dx) - last_x) > 1 || std::llabs(int64_t(dy) - last_y) > 1;
        }
        if (draw) {
            draw_mirrored(o, pending_x, pending_y, angles);
            last_x = pending_x;
            last_y = pending_y;
        }
        pending_x = dx;
        pending_y = dy;
        if (k + 1 > n) {
            draw_mirrored(o, pending_x, pending_y, angles);
            return;
        }
        double next_c = c * cos_step + s * sin_step;
        s = s * cos_step - c * sin_step;
        c = next_c;
        angles[0] += step;
        angles[1] -= step;
        angles[2] += step;
        angles[3] -= step;
    }
}

}  // namespace

double default_circle_aspect(uint16_t compatible_mode) {
    switch (compatible_mode) {
        case 1:
        case 7:
        case 13:
            return 0.8333333333333334;  // 5/6
        case 2:
        case 8:
            return 0.4166666666666667;  // 5/12
        case 9:
        case 10:
            return 0.7291666666666666;  // 35/48
        default:
            return 1.0;
    }
}

void draw_circle(double x, double y, double r, uint32_t colour, double start, double end,
                 double aspect, uint32_t flags) {
    if (pending_error.load(std::memory_order_relaxed) != 0) return;
    Image* image = write_image();
    if (image->is_text) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }

    if (!(flags & CIRCLE_START_GIVEN)) start = 0.0;
    if (!(flags & CIRCLE_END_GIVEN)) end = CIRCLE_TWO_PI;
    Arc arc{};
    if (start < 0) {
        arc.start_line = true;
        start = -start;
    }
    if (end < 0) {
        arc.end_line = true;
        end = -end;
    }
    if (start > CIRCLE_TWO_PI || end > CIRCLE_TWO_PI) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (start > end) {
        std::swap(start, end);
        std::swap(arc.start_line, arc.end_line);
        arc.wrap = true;
    }
    arc.start = start;
    arc.end = end;

    if (flags & GRAPHICS_STEP) {
        x = double(static_cast<long double>(x) + image->last_x);
        y = double(static_cast<long double>(y) + image->last_y);
    }
    image->last_x = float(x);
    image->last_y = float(y);

    // Pixel space, each value formed in extended precision and kept as a double. The radius
    // is measured along x only: the point one radius right of the centre is converted too.
    const double e = double(static_cast<long double>(x) + r);
    double xp = x;
    double yp = y;
    double ep = e;
    if (image->coordinate_mode == COORDS_WORLD) {
        xp = double(static_cast<long double>(x) * image->world_scale_x + image->world_offset_x +
                    image->view_origin_x);
        yp = double(static_cast<long double>(y) * image->world_scale_y + image->world_offset_y +
                    image->view_origin_y);
        ep = double(static_cast<long double>(e) * image->world_scale_x + image->world_offset_x +
                    image->view_origin_x);
    } else if (image->coordinate_mode == COORDS_VIEW) {
        xp = double(static_cast<long double>(x) + image->view_origin_x);
        yp = double(static_cast<long double>(y) + image->view_origin_y);
        ep = double(static_cast<long double>(e) + image->view_origin_x);
    }

    Outline outline{round_half_away_to_int32(xp),
                    round_half_away_to_int32(yp),
                    colour,
                    arc,
                    image->view_x1,
                    image->view_y1,
                    image->view_x2,
                    image->view_y2};
    const double radius = std::fabs(ep - xp);
    double rx = radius;
    double ry = radius;

    if (!(flags & CIRCLE_ASPECT_GIVEN)) aspect = default_circle_aspect(image->compatible_mode);
    if (aspect >= 0) {
        if (aspect < 1) {
            ry = double(static_cast<long double>(aspect) * ry);
        } else if (aspect > 1) {
            rx = double(static_cast<long double>(rx) / aspect);
        }
    } else if (aspect < 0 && aspect > -1) {
        ry = double((static_cast<long double>(aspect) + 1) * ry);
    }

    if (static_cast<long double>(xp) + rx + 0.5L < image->view_x1 ||
        static_cast<long double>(yp) + ry + 0.5L < image->view_y1 ||
        static_cast<long double>(xp) - rx - 0.5L > image->view_x2 ||
        static_cast<long double>(yp) - ry - 0.5L > image->view_y2) {
        return;
    }

    if (!(flags & CIRCLE_COLOUR_GIVEN)) colour = image->foreground_colour;
    image->draw_colour = colour;
    outline.colour = colour;

    // About one step per pixel of a quarter of the circumference, from the radius before the
    // aspect correction. An outline of 2^31 steps or more would trace for minutes: it is left
    // out, the radius lines are still drawn.
    const long double steps = static_cast<long double>(CIRCLE_TWO_PI) * radius / 4 + 0.5L;

    if (arc.start_line) draw_radius_line(outline, arc.start, rx, ry);
    if (steps < STEP_COUNT_LIMIT) trace_outline(outline, rx, ry, truncate_to_int32(steps));
    if (arc.end_line) draw_radius_line(outline, arc.end, rx, ry);
}
