#include "graphics/flood_fill.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/errors.h"
#include "graphics/span_fill.h"
#include "platform/shared_bytes.h"
#include "screen/coordinates.h"
#include "screen/image.h"
#include "screen/pixels.h"

namespace {

constexpr int32_t ERROR_ILLEGAL_FUNCTION_CALL = 5;
constexpr int32_t ERROR_OUT_OF_MEMORY = 7;
constexpr int32_t CRITICAL_OUT_OF_MEMORY = 257;

// One wave of the fill: the pixels reached in the previous wave, each with the directions
// still worth trying from it.
struct FillFrontier {
    uint16_t* x;
    uint16_t* y;
    uint8_t* directions;
    uint32_t count;
    uint32_t capacity;
};

// The work buffers of one pixel format. They live for the whole run; the examined map is all
// zero between fills.
struct FillBuffers {
    std::once_flag created;
    FillFrontier current;
    FillFrontier next;
    uint8_t* examined;
    size_t examined_size;
};

// Palette images, true-colour images with blending and true-colour images with blend_off
// each have their own set.
FillBuffers palette_buffers;
FillBuffers blending_buffers;
FillBuffers opaque_buffers;

bool resize_frontier(FillFrontier& f, uint32_t capacity) {
    auto* x = static_cast<uint16_t*>(std::realloc(f.x, sizeof(uint16_t) * capacity));
    if (x != nullptr) f.x = x;
    auto* y = static_cast<uint16_t*>(std::realloc(f.y, sizeof(uint16_t) * capacity));
    if (y != nullptr) f.y = y;
    auto* d = static_cast<uint8_t*>(std::realloc(f.directions, capacity));
    if (d != nullptr) f.directions = d;
    if (x == nullptr || y == nullptr || d == nullptr) return false;
    f.capacity = capacity;
    return true;
}

// Entries a frontier may take before it has to grow.
uint32_t usable_capacity(const FillFrontier& f) {
    return std::min(f.capacity, fill_frontier_limit);
}

// Doubles a frontier; false when it may not or the memory is not there.
bool grow_frontier(FillFrontier& f) {
    if (f.capacity > fill_frontier_limit / 2) return false;
    return resize_frontier(f, f.capacity * 2);
}

// Only the blending fill spreads wave by wave; the others paint runs and need no frontiers.
void create_buffers(FillBuffers& b, bool with_frontiers) {
    bool made = !with_frontiers || (resize_frontier(b.current, FILL_FRONTIER_CAPACITY) &&
                                    resize_frontier(b.next, FILL_FRONTIER_CAPACITY));
    b.examined = static_cast<uint8_t*>(std::calloc(FILL_MAP_PIXELS, 1));
    if (!made || b.examined == nullptr) {
        raise_error(CRITICAL_OUT_OF_MEMORY);  // ends the process
        return;
    }
    b.examined_size = FILL_MAP_PIXELS;
}

// A zeroed map of at least `pixels` bytes. Once grown for a large image it is kept, so later
// fills of that size allocate nothing.
bool ensure_examined_map(FillBuffers& b, size_t pixels) {
    if (b.examined != nullptr && pixels <= b.examined_size) return true;
    std::free(b.examined);
    b.examined = static_cast<uint8_t*>(std::calloc(pixels, 1));
    b.examined_size = b.examined != nullptr ? pixels : 0;
    if (b.examined == nullptr) {
        raise_error(CRITICAL_OUT_OF_MEMORY);  // ends the process
        return false;
    }
    return true;
}

// The breadth-first wave from the start pixel (inside the view, not of the border colour).
// `paint` gives a pixel its new value from its old one; the border test always looks at the
// value before painting. Pixels are stored atomically, since frame production may be reading
// them. Returns false when a frontier could not grow: the wave stops where it got to.
template <typename Pixel, typename Paint>
bool spread_fill(FillBuffers& b, Pixel* pixels, uint32_t width, const FillView& view,
                 int32_t start_x, int32_t start_y, Pixel border, Paint paint) {
    uint8_t* const examined = b.examined;
    FillFrontier* current = &b.current;
    FillFrontier* next = &b.next;

    size_t start = size_t(start_y) * width + size_t(start_x);
    store_shared(pixels[start], paint(pixels[start]));
    examined[start] = 1;
    current->x[0] = uint16_t(start_x);
    current->y[0] = uint16_t(start_y);
    current->directions[0] = FILL_LEFT | FILL_RIGHT | FILL_UP | FILL_DOWN;
    current->count = 1;

    while (current->count != 0) {
        // Locals, so that the byte stores into the map and the pixels cannot make the
        // compiler reload the frontier fields.
        uint16_t* next_x = next->x;
        uint16_t* next_y = next->y;
        uint8_t* next_directions = next->directions;
        uint32_t next_count = 0;
        uint32_t next_capacity = usable_capacity(*next);
        bool grown = true;

        auto visit = [&](size_t index, uint32_t column, uint32_t row, uint8_t directions) {
            if (examined[index]) return;
            examined[index] = 1;
            const Pixel value = pixels[index];
            if (value == border) return;
            store_shared(pixels[index], paint(value));
            next_x[next_count] = uint16_t(column);
            next_y[next_count] = uint16_t(row);
            next_directions[next_count] = directions;
            ++next_count;
        };

        const uint16_t* xs = current->x;
        const uint16_t* ys = current->y;
        const uint8_t* ds = current->directions;
        const uint32_t count = current->count;
        for (uint32_t i = 0; i < count; ++i) {
            // One entry adds at most four neighbours (the start pixel) and usually three.
            if (next_capacity - next_count < 4) {
                next->count = next_count;
                if (!grow_frontier(*next)) {
                    grown = false;
                    break;
                }
                next_x = next->x;
                next_y = next->y;
                next_directions = next->directions;
                next_capacity = usable_capacity(*next);
            }
            const uint32_t column = xs[i];
            const uint32_t row = ys[i];
            const uint8_t directions = ds[i];
            const size_t index = size_t(row) * width + column;
            if ((directions & FILL_LEFT) && int32_t(column) > view.left)
                visit(index - 1, column - 1, row, FILL_LEFT | FILL_UP | FILL_DOWN);
            if ((directions & FILL_RIGHT) && int32_t(column) < view.right)
                visit(index + 1, column + 1, row, FILL_RIGHT | FILL_UP | FILL_DOWN);
            if ((directions & FILL_UP) && int32_t(row) > view.top)
                visit(index - width, column, row - 1, FILL_LEFT | FILL_RIGHT | FILL_UP);
            if ((directions & FILL_DOWN) && int32_t(row) < view.bottom)
                visit(index + width, column, row + 1, FILL_LEFT | FILL_RIGHT | FILL_DOWN);
        }
        next->count = next_count;
        if (!grown) return false;
        std::swap(current, next);
    }
    return true;
}

}  // namespace

uint32_t fill_frontier_limit = FILL_FRONTIER_UNLIMITED;

void flood_fill(float x, float y, uint32_t fill, uint32_t border, uint32_t extra, uint32_t flags) {
    if (pending_error.load(std::memory_order_relaxed) != 0) return;
    Image* image = write_image();
    if (image->is_text || (flags & FILL_EXTRA_GIVEN)) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    const bool true_colour = image->bytes_per_pixel == 4;
    FillBuffers& buffers =
        !true_colour ? palette_buffers : (image->blend_off ? opaque_buffers : blending_buffers);
    std::call_once(buffers.created, create_buffers, std::ref(buffers),
                   &buffers == &blending_buffers);

    if (!(flags & FILL_COLOUR_GIVEN)) fill = image->foreground_colour;
    if (!(flags & FILL_BORDER_GIVEN)) border = fill;
    if (!true_colour) {
        fill &= image->colour_mask;
        border &= image->colour_mask;
    }
    image->draw_colour = fill;

    move_last_point(image, x, y, flags);

    PixelPosition start = corner_to_pixel(image, image->last_x, image->last_y);
    // The view always lies inside the image; bounding it by the image as well keeps even a
    // damaged view from letting the wave leave the storage.
    const FillView view{std::max(image->view_x1, 0), std::max(image->view_y1, 0),
                        std::min(image->view_x2, image->width - 1),
                        std::min(image->view_y2, image->height - 1)};
    if (image->pixels == nullptr || (image->bytes_per_pixel != 1 && !true_colour) ||
        start.column < view.left || start.column > view.right || start.row < view.top ||
        start.row > view.bottom) {
        return;
    }
    const size_t pixel_count = size_t(image->width) * image->height;
    if (!ensure_examined_map(buffers, pixel_count)) return;

    const size_t start_index = size_t(start.row) * image->width + size_t(start.column);
    // Where a pixel simply receives the fill value, the region is painted run by run (the same
    // pixels, many times faster; a run list that cannot grow raises the error itself); blending
    // keeps the wave, one pixel at a time.
    bool complete = true;
    if (!true_colour) {
        const uint8_t border_byte = uint8_t(border);
        const uint8_t fill_byte = uint8_t(fill);
        if (image->pixels[start_index] == border_byte) return;
        fill_spans(image->pixels, buffers.examined, image->width, view, start.column, start.row,
                   border_byte, fill_byte);
    } else {
        auto* pixels = reinterpret_cast<uint32_t*>(image->pixels);
        if (pixels[start_index] == border) return;
        if (image->blend_off) {
            fill_spans(pixels, buffers.examined, image->width, view, start.column, start.row,
                       border, fill);
        } else {
            complete =
                spread_fill(buffers, pixels, image->width, view, start.column, start.row, border,
                            [fill](uint32_t old) { return blend_colour(fill, old); });
        }
    }
    std::memset(buffers.examined, 0, pixel_count);
    // The pixels painted so far stay; the map is clear again for the next fill.
    if (!complete) raise_error(ERROR_OUT_OF_MEMORY);
}
