// Flood fill of the whole open 640 x 480, 16-colour screen (one byte per pixel) against a
// memset of the same bytes in the same run. Every fill paints all 307200 pixels: the screen
// holds no pixel of the border colour, and the fill colour changes from one fill to the next.
// Prints the time ratio at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graphics/flood_fill.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/palette.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr uint32_t BORDER = 15;

Image* make_screen() {
    static Image* screen = nullptr;
    if (screen == nullptr) {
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
    }
    return screen;
}

void BM_flood_fill_screen(benchmark::State& state) {
    Image* screen = make_screen();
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
    Image* screen = make_screen();
    uint32_t colour = 0;
    for (auto _ : state) {
        colour = colour % 14 + 1;
        std::memset(screen->pixels, int(colour), size_t(WIDTH) * HEIGHT);
        benchmark::DoNotOptimize(screen->pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_memset_screen)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real_ns;
        double cpu_ns;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                double n = static_cast<double>(run.iterations);
                times[run.benchmark_name()] = {run.real_accumulated_time * 1e9 / n,
                                               run.cpu_accumulated_time * 1e9 / n};
            }
        }
    }
    // On a busy machine the real times swing with the load; the CPU-time ratio is steadier.
    void print_ratio(const char* what, const char* measured, const char* baseline) const {
        auto a = times.find(measured);
        auto b = times.find(baseline);
        if (a == times.end() || b == times.end()) return;
        std::printf("%s: %.1f us against %.1f us, ratio %.3f (CPU time ratio %.3f)\n", what,
                    a->second.real_ns / 1000.0, b->second.real_ns / 1000.0,
                    a->second.real_ns / b->second.real_ns, a->second.cpu_ns / b->second.cpu_ns);
    }
    std::map<std::string, Times> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio("flood_fill whole screen / memset", "BM_flood_fill_screen",
                         "BM_memset_screen");
    benchmark::Shutdown();
    return 0;
}
