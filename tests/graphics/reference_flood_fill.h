// The flood fill as a breadth-first wave with an examined map, pixel by pixel: the reference
// the run-by-run fill is compared with. Works on a copy of the pixels, with no frontier limit.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct ReferenceView {
    int32_t left, top, right, bottom;
};

// Paints the region around (x, y) in `pixels` (width columns; the view inside the image) and
// returns which pixels were painted. `paint` gives a pixel its new value from its old one;
// the border test looks at the value before painting.
template <typename Pixel>
std::vector<uint8_t> reference_flood_fill(std::vector<Pixel>& pixels, int32_t width,
                                          const ReferenceView& view, int32_t x, int32_t y,
                                          Pixel border, const std::function<Pixel(Pixel)>& paint) {
    std::vector<uint8_t> examined(pixels.size(), 0);
    std::vector<uint8_t> painted(pixels.size(), 0);
    if (x < view.left || x > view.right || y < view.top || y > view.bottom) return painted;
    const size_t start = size_t(y) * width + x;
    if (pixels[start] == border) return painted;
    struct Entry {
        int32_t x, y;
        uint8_t directions;
    };
    pixels[start] = paint(pixels[start]);
    painted[start] = 1;
    examined[start] = 1;
    std::vector<Entry> current{{x, y, 15}}, next;
    while (!current.empty()) {
        next.clear();
        for (const Entry& e : current) {
            auto visit = [&](int32_t cx, int32_t cy, uint8_t directions) {
                const size_t index = size_t(cy) * width + cx;
                if (examined[index]) return;
                examined[index] = 1;
                if (pixels[index] == border) return;
                pixels[index] = paint(pixels[index]);
                painted[index] = 1;
                next.push_back({cx, cy, directions});
            };
            if ((e.directions & 1) && e.x - 1 >= view.left) visit(e.x - 1, e.y, 13);
            if ((e.directions & 2) && e.x + 1 <= view.right) visit(e.x + 1, e.y, 14);
            if ((e.directions & 4) && e.y - 1 >= view.top) visit(e.x, e.y - 1, 7);
            if ((e.directions & 8) && e.y + 1 <= view.bottom) visit(e.x, e.y + 1, 11);
        }
        std::swap(current, next);
    }
    return painted;
}
