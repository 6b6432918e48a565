// Pixel primitives against plain memory operations in the same run:
//  - fill_box over the whole 640 x 480, 16-colour screen against a memset of the same bytes;
//  - 640 x 480 set_pixel calls under the flyby world window ((-630, -450)-(630, 450), y up)
//    against the same number of plain byte stores at the same pixel positions.
// Prints both ratios of CPU time at the end (CPU time, so that other load on the machine
// counts less).
#include "bench_support.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "screen/coordinates.h"
#include "screen/image.h"
#include "screen/pixels.h"

namespace {

constexpr int WIDTH = FLYBY_SCREEN_WIDTH;
constexpr int HEIGHT = FLYBY_SCREEN_HEIGHT;

// The flyby screen under the program's world window.
Image* make_world_screen() {
    static Image* screen = nullptr;
    if (screen == nullptr) {
        screen = make_flyby_screen();
        set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
    }
    return screen;
}

// World coordinates of every pixel column and row, and the pixels they land on.
struct Grid {
    std::vector<float> x, y;
    std::vector<int32_t> column, row;
};

const Grid& flyby_grid() {
    static Grid grid;
    if (grid.x.empty()) {
        const Image* screen = make_world_screen();
        for (int c = 0; c < WIDTH; ++c) {
            grid.x.push_back(-630.0f + 1260.0f * float(c) / float(WIDTH - 1));
            grid.column.push_back(point_to_pixel(screen, grid.x.back(), 0).column);
        }
        for (int r = 0; r < HEIGHT; ++r) {
            grid.y.push_back(450.0f - 900.0f * float(r) / float(HEIGHT - 1));
            grid.row.push_back(point_to_pixel(screen, 0, grid.y.back()).row);
        }
    }
    return grid;
}

void BM_fill_box_screen(benchmark::State& state) {
    Image* screen = make_world_screen();
    uint32_t colour = 0;
    for (auto _ : state) {
        fill_box(-630, 450, 630, -450, colour++);
        benchmark::DoNotOptimize(screen->pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_fill_box_screen);

void BM_memset_screen(benchmark::State& state) {
    memset_screen(state, make_world_screen());
}
BENCHMARK(BM_memset_screen);

void BM_set_pixel_screen(benchmark::State& state) {
    make_world_screen();
    const Grid& grid = flyby_grid();
    uint32_t colour = 0;
    for (auto _ : state) {
        ++colour;
        for (int r = 0; r < HEIGHT; ++r) {
            const float y = grid.y[r];
            for (int c = 0; c < WIDTH; ++c) set_pixel(grid.x[c], y, colour, PIXEL_COLOUR_GIVEN);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_set_pixel_screen)->Unit(benchmark::kMicrosecond);

// The loops start on a 64-byte boundary: where the inner loop happened to cross one, this
// baseline ran about 10 % slower, which made set_pixel's ratio look better than it is.
__attribute__((optimize("align-loops=64"))) void BM_byte_stores_screen(
    benchmark::State& state) {
    Image* screen = make_world_screen();
    const Grid& grid = flyby_grid();
    uint8_t colour = 0;
    for (auto _ : state) {
        ++colour;
        uint8_t* pixels = screen->pixels;
        benchmark::DoNotOptimize(pixels);
        for (int r = 0; r < HEIGHT; ++r) {
            uint8_t* line = pixels + size_t(grid.row[r]) * WIDTH;
            for (int c = 0; c < WIDTH; ++c) line[grid.column[c]] = colour & 15;
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_byte_stores_screen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv, [](const RatioReporter& reporter) {
        reporter.print_ratio("fill_box whole screen / memset", "BM_fill_box_screen",
                             "BM_memset_screen");
        reporter.print_ratio("set_pixel 640x480 / byte stores", "BM_set_pixel_screen",
                             "BM_byte_stores_screen");
    });
}
