// Flood fill of the whole open 640 x 480, 16-colour screen (one byte per pixel) against a
// memset of the same bytes in the same run. Every fill paints all 307200 pixels: the screen
// holds no pixel of the border colour, and the fill colour changes from one fill to the next.
// Prints the time ratio at the end.
#include "bench_support.h"

#include <cstdio>
#include <cstring>

#include "graphics/flood_fill.h"
#include "screen/image.h"

namespace {

constexpr int WIDTH = FLYBY_SCREEN_WIDTH;
constexpr int HEIGHT = FLYBY_SCREEN_HEIGHT;
constexpr uint32_t BORDER = 15;

void BM_flood_fill_screen(benchmark::State& state) {
    Image* screen = make_flyby_screen();
    uint32_t colour = 0;
    for (auto _ : state) {
        colour = colour % 14 + 1;  // 1 to 14: never the border
        flood_fill(320, 240, colour, BORDER, 0, FILL_COLOUR_GIVEN | FILL_BORDER_GIVEN);
        benchmark::DoNotOptimize(screen->pixels);
        benchmark::ClobberMemory();
    }
    if (screen->pixels[0] != colour || screen->pixels[WIDTH * HEIGHT - 1] != colour) {
        state.SkipWithError("the fill did not cover the screen");
    }
}
BENCHMARK(BM_flood_fill_screen)->Unit(benchmark::kMicrosecond);

void BM_memset_screen(benchmark::State& state) {
    memset_screen(state, make_flyby_screen());
}
BENCHMARK(BM_memset_screen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv, [](const RatioReporter& reporter) {
        reporter.print_ratio("flood_fill whole screen / memset", "BM_flood_fill_screen",
                             "BM_memset_screen");
    });
}
