// Frame production against the memory work it cannot avoid, each ratio measured in one run:
//   palette_frame_vs_memcpy      a fully changed 640 x 480 palette frame against a memcpy of the
//                                1.2 MB of frame it writes (target <= 2)
//   unchanged_palette_vs_memcmp  the skip test of an unchanged palette frame against a memcmp of
//                                its 307 200 index bytes (target <= 1.2)
//   incremental_text_vs_full     an 80 x 25 text frame with one changed cell against a full text
//                                frame (target <= 0.05)
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstring>
#include <vector>

#include "core/display_words.h"
#include "core/errors.h"
#include "platform/message_box.h"
#include "present/frame_producer.h"
#include "present/frame_slots.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/palette.h"

namespace {

// Thread CPU time: other processes on a busy machine then do not disturb the ratios.
double thread_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

int answer_ok(const char*, const char*, uint32_t, unsigned long) {
    return 1;
}

Image* start_screen(int32_t mode, int32_t width, int32_t height) {
    set_message_box_handler(answer_ok);
    init_image_table();
    fill_font_tables();
    copy_builtin_palettes();
    copy_builtin_glyphs();
    reset_display_words();
    reset_frame_production();
    int32_t slot = create_image(width, height, mode);
    image_at(slot)->flags |= SCREEN_PAGE;
    pages[0] = slot;
    set_display_slot(slot);
    set_write_slot(slot);
    return image_at(slot);
}

// A renderer that keeps up: the newest frame is shown and older ones freed.
void show_newest() {
    bool is_new = false;
    choose_render_slot(&is_new);
}

// Runs both sides alternately in every iteration and reports their time ratio; prepare (not
// timed) sets up the screen for the next piece of work.
template <typename Prepare, typename Work, typename Baseline>
void measure_ratio(benchmark::State& state, Prepare prepare, Work work, Baseline baseline) {
    double work_s = 0;
    double base_s = 0;
    for (auto _ : state) {
        prepare();
        double t0 = thread_seconds();
        work();
        double t1 = thread_seconds();
        baseline();
        double t2 = thread_seconds();
        work_s += t1 - t0;
        base_s += t2 - t1;
    }
    state.counters["work_us"] = work_s / double(state.iterations()) * 1e6;
    state.counters["baseline_us"] = base_s / double(state.iterations()) * 1e6;
    state.counters["ratio"] = work_s / base_s;
}

void palette_frame_vs_memcpy(benchmark::State& state) {
    Image* screen = start_screen(12, 640, 480);
    const size_t n = 640 * 480;
    std::vector<uint32_t> source(n, 0x12345678);
    std::vector<uint32_t> target(n);
    uint8_t value = 0;
    measure_ratio(
        state,
        [&] {
            ++value;
            std::memset(screen->pixels, value & 15, n);  // every pixel changed
        },
        [&] {
            produce_frame();
            show_newest();
        },
        [&] {
            std::memcpy(target.data(), source.data(), n * 4);
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        });
}

void unchanged_palette_vs_memcmp(benchmark::State& state) {
    Image* screen = start_screen(12, 640, 480);
    const size_t n = 640 * 480;
    for (size_t i = 0; i < n; ++i) screen->pixels[i] = uint8_t(i % 16);
    produce_frame();
    show_newest();
    std::vector<uint8_t> copy(screen->pixels, screen->pixels + n);
    const uint64_t before = latest_frame_number.load();
    measure_ratio(
        state, [] {}, [&] { produce_frame(); },
        [&] {
            int r = std::memcmp(screen->pixels, copy.data(), n);
            benchmark::DoNotOptimize(r);
            benchmark::ClobberMemory();
        });
    if (find_newest_frame() < 0 || frame_number(find_newest_frame()) > before) {
        state.SkipWithError("the unchanged frame was not skipped");
    }
}

void incremental_text_vs_full(benchmark::State& state) {
    Image* text = start_screen(0, 80, 25);
    for (int i = 0; i < 80 * 25; ++i) {
        text->pixels[2 * i] = uint8_t('A' + i % 50);
        text->pixels[2 * i + 1] = uint8_t(0x17 + i % 5);
    }
    produce_frame();
    show_newest();
    int cell = 0;
    measure_ratio(
        state,
        [&] {
            cell = (cell + 37) % (80 * 25);
            text->pixels[2 * cell] ^= 1;  // one changed cell
        },
        [&] {
            produce_frame();
            show_newest();
        },
        [&] {
            frame_cache_valid = 0;  // the same screen drawn from scratch
            produce_frame();
            show_newest();
        });
}

}  // namespace

BENCHMARK(palette_frame_vs_memcpy)->MinTime(1.0);
BENCHMARK(unchanged_palette_vs_memcmp)->MinTime(1.0);
BENCHMARK(incremental_text_vs_full)->MinTime(1.0);

BENCHMARK_MAIN();
