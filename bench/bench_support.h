// What the benchmarks share: the flyby program's screen, and a reporter that prints the ratio
// of a measured benchmark to its baseline from the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "screen/font.h"
#include "screen/font_data.h"
#include "screen/image.h"
#include "screen/palette.h"

constexpr int FLYBY_SCREEN_WIDTH = 640;
constexpr int FLYBY_SCREEN_HEIGHT = 480;

// Page 0 of mode 12 as the program's screen change makes it (640 x 480, 16 colours, font 16),
// shown, written and read. Made once per process.
inline Image* make_flyby_screen() {
    static Image* screen = nullptr;
    if (screen == nullptr) {
        init_image_table();
        fill_font_tables();
        copy_builtin_palettes();
        copy_builtin_glyphs();
        const int32_t slot = create_image(FLYBY_SCREEN_WIDTH, FLYBY_SCREEN_HEIGHT, 12);
        image_at(slot)->flags |= SCREEN_PAGE;
        pages[0] = slot;
        set_display_slot(slot);
        set_write_slot(slot);
        set_read_slot(slot);
        screen = image_at(slot);
    }
    return screen;
}

// Keeps the CPU time per iteration of every benchmark run: on a busy machine the real times
// swing with the load, the CPU times much less.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the median of the repetitions stands for the
        // benchmark; a single run stands for itself.
        for (const Run& run : runs) {
            if (run.iterations <= 0) continue;
            const double ns = run.cpu_accumulated_time * 1e9 / static_cast<double>(run.iterations);
            if (run.run_type == Run::RT_Iteration && !medians.count(run.run_name.str())) {
                cpu_ns_per_iteration[run.run_name.str()] = ns;
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                cpu_ns_per_iteration[run.run_name.str()] = ns;
                medians.insert(run.run_name.str());
            }
        }
    }
    // False when the benchmark did not run (filtered out).
    bool find(const char* name, double* ns) const {
        auto it = cpu_ns_per_iteration.find(name);
        if (it == cpu_ns_per_iteration.end()) return false;
        *ns = it->second;
        return true;
    }
    void print_ratio(const char* what, const char* measured, const char* baseline) const {
        double a = 0, b = 0;
        if (!find(measured, &a) || !find(baseline, &b)) return;
        std::printf("%s: %.1f us against %.1f us, ratio %.3f\n", what, a / 1000.0, b / 1000.0,
                    a / b);
    }

private:
    std::map<std::string, double> cpu_ns_per_iteration;
    std::set<std::string> medians;
};

// The main of a benchmark program: runs the benchmarks chosen on the command line, then hands
// their times to report, which prints the ratios.
template <typename Report>
int run_benchmarks(int argc, char** argv, Report report) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}

// The baseline of whole-screen fills: a memset of every pixel byte, in a new colour each time.
inline void memset_screen(benchmark::State& state, Image* screen) {
    uint8_t colour = 0;
    for (auto _ : state) {
        colour = uint8_t(colour % 14 + 1);
        std::memset(screen->pixels, colour, size_t(screen->width) * size_t(screen->height));
        benchmark::DoNotOptimize(screen->pixels);
        benchmark::ClobberMemory();
    }
}
