// Pixel primitives against plain memory operations in the same run:
//  - fill_box over the whole 640 x 480, 16-colour screen against a memset of the same bytes;
//  - 640 x 480 set_pixel calls under the flyby world window ((-630, -450)-(630, 450), y up)
//    against the same number of plain byte stores at the same pixel positions.
// Prints both ratios of CPU time at the end (CPU time, so that other load on the machine
// counts less).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "graphics/coordinates.h"
#include "graphics/pixels.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/palette.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

Image* make_flyby_screen() {
    static bool made = false;
    static Image* screen = nullptr;
    if (!made) {
        init_image_table();
        fill_font_tables();
        copy_builtin_palettes();
        int32_t slot = create_image(WIDTH, HEIGHT, 12);
        image_at(slot)->flags |= SCREEN_PAGE;
        pages[0] = slot;
        set_display_slot(slot);
        set_write_slot(slot);
        set_read_slot(slot);
        screen = image_at(slot);
        set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
        made = true;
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
        const Image* screen = make_flyby_screen();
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
    Image* screen = make_flyby_screen();
    uint32_t colour = 0;
    for (auto _ : state) {
        fill_box(-630, 450, 630, -450, colour++);
        benchmark::DoNotOptimize(screen->pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_fill_box_screen);

void BM_memset_screen(benchmark::State& state) {
    Image* screen = make_flyby_screen();
    uint32_t colour = 0;
    for (auto _ : state) {
        std::memset(screen->pixels, int((colour++) & 15), size_t(WIDTH) * HEIGHT);
        benchmark::DoNotOptimize(screen->pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_memset_screen);

void BM_set_pixel_screen(benchmark::State& state) {
    make_flyby_screen();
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

void BM_byte_stores_screen(benchmark::State& state) {
    Image* screen = make_flyby_screen();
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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                ns_per_iteration[run.benchmark_name()] =
                    run.cpu_accumulated_time * 1e9 / static_cast<double>(run.iterations);
            }
        }
    }
    void print_ratio(const char* what, const char* measured, const char* baseline) const {
        auto a = ns_per_iteration.find(measured);
        auto b = ns_per_iteration.find(baseline);
        if (a == ns_per_iteration.end() || b == ns_per_iteration.end()) return;
        std::printf("%s: %.1f us against %.1f us, ratio %.3f\n", what, a->second / 1000.0,
                    b->second / 1000.0, a->second / b->second);
    }
    std::map<std::string, double> ns_per_iteration;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio("fill_box whole screen / memset", "BM_fill_box_screen",
                         "BM_memset_screen");
    reporter.print_ratio("set_pixel 640x480 / byte stores", "BM_set_pixel_screen",
                         "BM_byte_stores_screen");
    benchmark::Shutdown();
    return 0;
}
