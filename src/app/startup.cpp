#include "app/startup.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "core/clock.h"
#include "core/event_timers.h"
#include "core/input_devices.h"
#include "core/memory.h"
#include "input/lock_keys.h"
#include "platform/key_state.h"
#include "platform/process.h"
#include "present/mouse_queue.h"
#include "present/render_state.h"
#include "present/runtime_handle_lists.h"
#include "present/runtime_loop.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/palette.h"
#include "screen/screen_mode.h"
#include "values/rt_string.h"

int saved_argument_count = 0;
char** saved_argument_vector = nullptr;

namespace {
constexpr size_t EXECUTABLE_PATH_BUFFER = 65536;
constexpr size_t VARIABLE_POOL_START_SIZE = 1 << 20;
}  // namespace

void cut_path_to_directory(char* path) {
    for (size_t i = std::strlen(path); i-- > 0;) {
        char c = path[i];
        if (c == '\\' || c == '/') {
            path[i] = 0;
            return;
        }
        if (c == ':') {
            path[i + 1] = 0;
            return;
        }
    }
}

RtString* build_command_string(int argc, char** argv) {
    if (argc < 2) return string_new(0, false);
    size_t total = 0;
    for (int i = 1; i < argc; ++i) total += std::strlen(argv[i]) + (i > 1 ? 1 : 0);
    // A command line longer than a string can hold is cut at the string limit.
    if (total > 0x7FFFFFFF) total = 0x7FFFFFFF;
    RtString* s = string_new(static_cast<int32_t>(total), false);
    size_t at = 0;
    for (int i = 1; i < argc && at < total; ++i) {
        if (i > 1) s->data[at++] = ' ';
        size_t n = std::strlen(argv[i]);
        if (n > total - at) n = total - at;
        std::memcpy(s->data + at, argv[i], n);
        at += n;
    }
    return s;
}

int32_t day_ms_of(long long calendar_seconds) {
    std::time_t t = static_cast<std::time_t>(calendar_seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000;
}

void align_clock() {
    // The fine wall clock throughout: time() follows a coarse clock here, whose seconds change
    // a few milliseconds after the boundary.
    timespec ts{};
    std::time_t now = 0;
    if (clock_gettime(CLOCK_REALTIME, &ts) == 0) {
        const std::time_t first = static_cast<std::time_t>(ts.tv_sec);
        // Sleep until just before the boundary instead of spinning the whole second, then
        // watch the last moment closely so the reference lands on the change itself.
        const long to_boundary_ns = 1000000000L - ts.tv_nsec;
        if (to_boundary_ns > 2000000L)
            std::this_thread::sleep_for(std::chrono::nanoseconds(to_boundary_ns - 1000000L));
        do {
            clock_gettime(CLOCK_REALTIME, &ts);
            now = static_cast<std::time_t>(ts.tv_sec);
        } while (now == first);
    }
    clock_ms_at_start = static_cast<int32_t>(clock_ms());
    day_ms_at_start = day_ms_of(now);
}

void start_runtime(int argc, char** argv) {
    // Static start state of the pools and tables.
    init_string_system();
    allocate_input_device_table();

    // Frame slots, the frame producer's caches and the renderer's GL state cache.
    reset_presentation_state();

    // Handle lists and the default mouse event queue.
    create_runtime_handle_lists();
    create_default_mouse_queue();

    // The program-wide event timer.
    init_event_timers();

    // Font tables of the built-in handles; a fresh image table with slots 0 and 1 taken.
    fill_font_tables();
    init_image_table();

    // Variable storage pool, emulated memory and the permanent empty string.
    init_variable_pool(VARIABLE_POOL_START_SIZE);
    clear_conventional_memory();
    init_permanent_area();
    empty_string = string_new_in_permanent_area(0, false);

    // Working directory: the executable's folder.
    char* path = static_cast<char*>(std::calloc(EXECUTABLE_PATH_BUFFER, 1));
    if (path && executable_path(path, EXECUTABLE_PATH_BUFFER)) {
        cut_path_to_directory(path);
        change_directory(path);  // a failure is ignored
    }
    std::free(path);

    command_string = build_command_string(argc, argv);
    saved_argument_count = argc;
    saved_argument_vector = argv;

    align_clock();

    // Lock and modifier keys as they are now, before any key event arrives.
    report_initial_key_states(query_lock_key_state());

    // Working colour and glyph tables, then the start-up screen: 80 x 25 text.
    copy_builtin_palettes();
    copy_builtin_glyphs();
    set_screen_mode(0, 0, 0, 0, 0, SCREEN_MODE_GIVEN);

    register_input_devices();

    // Set before the program thread starts, not just before the runtime loop: the program's
    // first screen change may look at the flag while the loop thread is being started, and a
    // rebuild made without the handshake could free the page the first frame is read from.
    // Asked before the loop runs, the handshake only waits for its first produce step.
    runtime_loop_started.store(1);
    start_thread(program_thread_main);
    start_thread(timer_thread_main);
    start_thread(runtime_loop);
}
