// Text output on the flyby program's 640 x 480, 16-colour screen (font 16) against plain
// memory operations in the same run:
//  - a scroll: new_line with the cursor on row 29, the bottom of the scrolling range 1-29,
//    against a memmove of the same pixel rows (16-463 up by 16) and a memset of the freed
//    rows;
//  - printing the 73-character title against copying an 8 x 16 block of bytes per character
//    into the same cells.
// Prints the scroll ratio and the cost per character of both at the end (CPU time, so that
// other load on the machine counts less).
#include "bench_support.h"

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "screen/image.h"
#include "screen/text_output.h"
#include "values/rt_string.h"

namespace {

constexpr int WIDTH = FLYBY_SCREEN_WIDTH;
constexpr int HEIGHT = FLYBY_SCREEN_HEIGHT;
constexpr int CELL_HEIGHT = 16;
constexpr int SCROLL_BOTTOM = 29;  // the default range of mode 12: rows 1-29

const char TITLE[] = "Vorbeiflug eines Himmelsobjektes an einer 'Sonne' (Fixstern) ohne Einfang";
constexpr int TITLE_LENGTH = sizeof TITLE - 1;
static_assert(TITLE_LENGTH == 73);

// The flyby screen with every pixel row in a colour of its own, so a scroll moves visible bytes.
Image* make_striped_screen() {
    static Image* screen = nullptr;
    if (screen == nullptr) {
        screen = make_flyby_screen();
        for (int y = 0; y < HEIGHT; ++y) {
            std::memset(screen->pixels + size_t(y) * WIDTH, y % 16, WIDTH);
        }
    }
    return screen;
}

void BM_new_line_scroll(benchmark::State& state) {
    Image* screen = make_striped_screen();
    for (auto _ : state) {
        screen->cursor_row = SCROLL_BOTTOM;
        new_line();
        benchmark::DoNotOptimize(screen->pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_new_line_scroll);

void BM_memmove_rows(benchmark::State& state) {
    Image* screen = make_striped_screen();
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
    Image* screen = make_striped_screen();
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
    Image* screen = make_striped_screen();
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

}  // namespace

int main(int argc, char** argv) {
    return run_benchmarks(argc, argv, [](const RatioReporter& reporter) {
        double scroll = 0, move = 0, print = 0, copy = 0;
        if (reporter.find("BM_new_line_scroll", &scroll) &&
            reporter.find("BM_memmove_rows", &move)) {
            std::printf("scroll rows 1-29 / memmove: %.1f us against %.1f us, ratio %.3f\n",
                        scroll / 1000.0, move / 1000.0, scroll / move);
        }
        if (reporter.find("BM_print_title", &print) &&
            reporter.find("BM_copy_title_cells", &copy)) {
            std::printf(
                "title, per character: print_string %.1f ns, 8 x 16 byte copy %.1f ns, "
                "ratio %.2f\n",
                print / TITLE_LENGTH, copy / TITLE_LENGTH, print / copy);
        }
    });
}
