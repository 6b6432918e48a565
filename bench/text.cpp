// Text output on the flyby program's 640 x 480, 16-colour screen (font 16) against plain
// memory operations in the same run:
//  - a scroll: new_line with the cursor on row 29, the bottom of the scrolling range 1-29,
//    against a memmove of the same pixel rows (16-463 up by 16) and a memset of the freed
//    rows;
//  - printing the 73-character title against copying an 8 x 16 block of bytes per character
//    into the same cells.
// Prints the scroll ratio and the cost per character of both at the end (CPU time, so that
// other load on the machine counts less).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "screen/font.h"
#include "screen/font_data.h"
#include "screen/image.h"
#include "screen/palette.h"
#include "screen/text_output.h"
#include "values/rt_string.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int CELL_HEIGHT = 16;
constexpr int SCROLL_BOTTOM = 29;  // the default range of mode 12: rows 1-29

const char TITLE[] = "Vorbeiflug eines Himmelsobjektes an einer 'Sonne' (Fixstern) ohne Einfang";
constexpr int TITLE_LENGTH = sizeof TITLE - 1;
static_assert(TITLE_LENGTH == 73);

// Page 0 of mode 12 as a screen change makes it: 640 x 480, font 16, rows 1-29 scroll.
Image* make_flyby_screen() {
    static Image* screen = nullptr;
    if (screen == nullptr) {
        init_image_table();
        fill_font_tables();
        copy_builtin_palettes();
        copy_builtin_glyphs();
        int32_t slot = create_image(WIDTH, HEIGHT, 12);
        image_at(slot)->flags |= SCREEN_PAGE;
        pages[0] = slot;
        set_display_slot(slot);
        set_write_slot(slot);
        set_read_slot(slot);
        screen = image_at(slot);
        for (int y = 0; y < HEIGHT; ++y) {
            std::memset(screen->pixels + size_t(y) * WIDTH, y % 16, WIDTH);
        }
    }
    return screen;
}

void BM_new_line_scroll(benchmark::State& state) {
    Image* screen = make_flyby_screen();
    for (auto _ : state) {
        screen->cursor_row = SCROLL_BOTTOM;
        new_line();
        benchmark::DoNotOptimize(screen->pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_new_line_scroll);

void BM_memmove_rows(benchmark::State& state) {
    Image* screen = make_flyby_screen();
    const size_t line = size_t(WIDTH) * CELL_HEIGHT;
    for (auto _ : state) {
        uint8_t* pixels = screen->pixels;
        benchmark::DoNotOptimize(pixels);
        std::memmove(pixels, pixels + line, size_t(SCROLL_BOTTOM - 1) * line);
        std::memset(pixels + size_t(SCROLL_BOTTOM - 1) * line, 0, line);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_memmove_rows);

void BM_print_title(benchmark::State& state) {
    Image* screen = make_flyby_screen();
    RtString title{};
    title.data = reinterpret_cast<uint8_t*>(const_cast<char*>(TITLE));
    title.length = TITLE_LENGTH;
    for (auto _ : state) {
        screen->cursor_column = 1;
        screen->cursor_row = 1;
        print_string(&title, false);
        benchmark::DoNotOptimize(screen->pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * TITLE_LENGTH);
}
BENCHMARK(BM_print_title);

// The least a character can cost: its 8 x 16 glyph bytes copied row by row into the cell.
void BM_copy_title_cells(benchmark::State& state) {
    Image* screen = make_flyby_screen();
    for (auto _ : state) {
        uint8_t* pixels = screen->pixels;
        benchmark::DoNotOptimize(pixels);
        for (int i = 0; i < TITLE_LENGTH; ++i) {
            const uint8_t* glyph = &font_glyphs_8x16[size_t(uint8_t(TITLE[i])) * GLYPH_8X16_BYTES];
            uint8_t* cell = pixels + size_t(i) * 8;
            for (int r = 0; r < CELL_HEIGHT; ++r) {
                std::memcpy(cell + size_t(r) * WIDTH, glyph + r * 8, 8);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * TITLE_LENGTH);
}
BENCHMARK(BM_copy_title_cells);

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
    bool find(const char* name, double* ns) const {
        auto it = ns_per_iteration.find(name);
        if (it == ns_per_iteration.end()) return false;
        *ns = it->second;
        return true;
    }
    std::map<std::string, double> ns_per_iteration;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double scroll = 0, move = 0, print = 0, copy = 0;
    if (reporter.find("BM_new_line_scroll", &scroll) && reporter.find("BM_memmove_rows", &move)) {
        std::printf("scroll rows 1-29 / memmove: %.1f us against %.1f us, ratio %.3f\n",
                    scroll / 1000.0, move / 1000.0, scroll / move);
    }
    if (reporter.find("BM_print_title", &print) && reporter.find("BM_copy_title_cells", &copy)) {
        std::printf(
            "title, per character: print_string %.1f ns, 8 x 16 byte copy %.1f ns, "
            "ratio %.2f\n",
            print / TITLE_LENGTH, copy / TITLE_LENGTH, print / copy);
    }
    benchmark::Shutdown();
    return 0;
}
