// flyby-headless: the flyby program without a screen, for tests, recordings and plain curiosity.
// The runtime starts as in the real program (program thread, timer thread, runtime loop with
// frame production) and ends through its own stop sequence, but no window is opened: this
// thread takes the produced frames into memory by the renderer's slot rules (oldest first, so a
// recording misses none), and types the scripted keys through the keyboard intake the window's
// key callbacks use.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/flyby.h"
#include "app/startup.h"
#include "core/errors.h"
#include "core/stop.h"
#include "platform/message_box.h"
#include "platform/png_file.h"
#include "platform/process.h"
#include "platform/time.h"
#include "runner/frame_consumer.h"
#include "runner/frame_recorder.h"
#include "runner/gif_recorder.h"
#include "runner/key_script.h"
#include "runner/variable_report.h"
#include "values/rt_string.h"

namespace {

const char USAGE[] =
    "usage: flyby-headless [options] [-- program arguments]\n"
    "Runs the flyby program without a window; the frames it produces are kept in memory.\n"
    "  --keys TEXT       type these keys, each once the program has found the keyboard empty;\n"
    "                    escapes \\r Enter, \\b Backspace, \\t Tab, \\e Escape, \\\\, \\xNN\n"
    "  --speed N         run the runtime's clock and sleeps N times faster (default 1)\n"
    "  --frame FILE.png  write the last produced frame when the program ends\n"
    "  --frames DIR      write every produced frame as DIR/frame_NNNNNN.png, numbered by frame\n"
    "                    number (one number per produce tick; gaps where nothing changed)\n"
    "  --record FILE.gif write the run as an animated GIF: an image per changed frame, each\n"
    "                    shown for the program time it stayed on the screen\n"
    "  --variables       when the program ends, print its variables as name=value\n"
    "  --timeout SECONDS end a run that takes longer (real time) with status 124\n"
    "The exit status is the program's own (0 at its end).\n";

constexpr int USAGE_STATUS = 2;
constexpr int TIMEOUT_STATUS = 124;
constexpr double PARK_WAIT_SECONDS = 2.0;
// Frames that may wait for the PNG encoder (about 1.2 MB each at 640 x 480).
constexpr int32_t RECORDING_QUEUE_FRAMES = 64;

struct Options {
    std::vector<uint8_t> keys;
    double speed = 1.0;
    std::string frame_file;   // absolute; empty when not asked for
    std::string frames_dir;   // absolute; empty when not asked for
    std::string record_file;  // absolute; empty when not asked for
    bool variables = false;
    double timeout_seconds = 0;  // 0: none
    std::vector<char*> program_argv;
};

Options options;
// Guards the kept frame between this thread's polling and the exit hook, which runs on
// whichever thread ends the process.
std::mutex frame_lock;
KeptFrame kept{nullptr, 0, 0, 0, 0};

bool parse_positive(const char* text, double* value) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != 0 || errno != 0 || !std::isfinite(v) || v <= 0) return false;
    *value = v;
    return true;
}

// Paths given relative to the caller's directory: start-up moves to the executable's folder.
bool absolute_path(const char* text, std::string* out) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(text, ec);
    if (ec || text[0] == 0) return false;
    *out = p.string();
    return true;
}

// -1 on success, else the status to end with.
int parse_options(int argc, char** argv) {
    options.program_argv.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            for (++i; i < argc; ++i) options.program_argv.push_back(argv[i]);
            break;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (arg == "--variables") {
            options.variables = true;
            continue;
        }
        std::string value;
        const size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        } else if (arg == "--keys" || arg == "--speed" || arg == "--frame" || arg == "--frames" ||
                   arg == "--record" || arg == "--timeout") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "flyby-headless: %s needs a value\n%s", arg.c_str(), USAGE);
                return USAGE_STATUS;
            }
            value = argv[++i];
        } else {
            std::fprintf(stderr, "flyby-headless: unknown option %s\n%s", arg.c_str(), USAGE);
            return USAGE_STATUS;
        }
        bool ok = true;
        std::string problem;
        if (arg == "--keys") {
            ok = parse_key_script(value.c_str(), &options.keys, &problem);
        } else if (arg == "--speed") {
            ok = parse_positive(value.c_str(), &options.speed) && options.speed < 1e6;
            problem = "a factor above 0 and below 1000000 is needed";
        } else if (arg == "--timeout") {
            ok = parse_positive(value.c_str(), &options.timeout_seconds);
            problem = "a number of seconds above 0 is needed";
        } else if (arg == "--frame") {
            ok = absolute_path(value.c_str(), &options.frame_file);
            problem = "not a usable path";
        } else if (arg == "--record") {
            ok = absolute_path(value.c_str(), &options.record_file);
            problem = "not a usable path";
        } else if (arg == "--frames") {
            std::error_code ec;
            ok = absolute_path(value.c_str(), &options.frames_dir) &&
                 (std::filesystem::create_directories(options.frames_dir, ec), !ec) &&
                 std::filesystem::is_directory(options.frames_dir, ec);
            problem = "cannot make the directory";
        } else {
            std::fprintf(stderr, "flyby-headless: unknown option %s\n%s", arg.c_str(), USAGE);
            return USAGE_STATUS;
        }
        if (!ok) {
            std::fprintf(stderr, "flyby-headless: %s \"%s\": %s\n", arg.c_str(), value.c_str(),
                         problem.c_str());
            return USAGE_STATUS;
        }
    }
    options.program_argv.push_back(nullptr);
    return -1;
}

double real_seconds() {
    return static_cast<double>(monotonic_us()) / time_scale() / 1e6;
}

// Message boxes have nobody to answer them: each is reported on standard error and answered
// OK, or No for a question, which ends the program the way the user declining would.
int report_message_box(const char* text, const char* title, uint32_t style, unsigned long) {
    const bool question = (style & 0x0004) != 0;
    std::fprintf(stderr, "flyby-headless: message box \"%s\": %s [answered %s]\n", title, text,
                 question ? "No" : "OK");
    return question ? 7 : 1;
}

// Caller holds frame_lock. Takes every frame made since the last call, oldest first.
void take_frames() {
    while (take_next_frame(&kept)) {
        if (!options.frames_dir.empty()) record_frame(kept);
        if (!options.record_file.empty()) record_gif_frame(kept, monotonic_us());
    }
}

void print_variables() {
    // The program thread stores into the variables until it parks.
    if ((parked_threads.load() & PARKED_PROGRAM) == 0) {
        std::fprintf(stderr, "flyby-headless: the program is still running; no variables\n");
        return;
    }
    const FlybyVariables* v = flyby_variables();
    if (v == nullptr) {
        std::fprintf(stderr, "flyby-headless: the program has no variables yet\n");
        return;
    }
    const struct {
        const char* name;
        const float* value;
    } singles[] = {{"t", v->t},   {"dt", v->dt}, {"x", v->x},  {"y", v->y},
                   {"vx", v->vx}, {"vy", v->vy}, {"m", v->m},  {"k", v->k},
                   {"r", v->r},   {"ax", v->ax}, {"ay", v->ay}};
    for (const auto& s : singles) std::printf("%s=%s\n", s.name, format_single(*s.value).c_str());
    const RtString* answer = v->answer;
    std::printf("answer=%s\n", quote_bytes(answer->data, size_t(answer->length)).c_str());
}

// Runs in exit_process, on whichever thread ends the process.
void report_at_exit() {
    std::lock_guard<std::mutex> guard(frame_lock);
    // Room in the queue first, so the frames still waiting in the slots (the last one above
    // all) are not dropped.
    if (!options.frames_dir.empty()) finish_recording();
    if (!options.record_file.empty()) wait_for_gif_encoder();
    take_frames();
    if (!options.frames_dir.empty()) {
        const RecordingResult r = finish_recording();
        if (r.dropped != 0 || r.failed != 0)
            std::fprintf(stderr,
                         "flyby-headless: %llu frames written to %s, %llu dropped because writing "
                         "fell behind (try a lower --speed), %llu could not be written\n",
                         static_cast<unsigned long long>(r.written), options.frames_dir.c_str(),
                         static_cast<unsigned long long>(r.dropped),
                         static_cast<unsigned long long>(r.failed));
    }
    if (!options.record_file.empty()) {
        const GifRecordingResult r = finish_gif_recording(monotonic_us());
        if (!r.ok)
            std::fprintf(stderr, "flyby-headless: %s not written: %s\n",
                         options.record_file.c_str(), r.problem.c_str());
        else if (r.dropped != 0 || r.quantised != 0)
            std::fprintf(stderr,
                         "flyby-headless: %s: %llu images; %llu frames came while the encoder "
                         "was behind and show only in the image after them; %llu images had over "
                         "256 colours and were reduced to 256\n",
                         options.record_file.c_str(), static_cast<unsigned long long>(r.images),
                         static_cast<unsigned long long>(r.dropped),
                         static_cast<unsigned long long>(r.quantised));
    }
    if (!options.frame_file.empty()) {
        if (kept.number == 0)
            std::fprintf(stderr, "flyby-headless: no frame was produced; %s not written\n",
                         options.frame_file.c_str());
        else if (!write_png_rgb(options.frame_file.c_str(), kept.pixels, kept.width, kept.height))
            std::fprintf(stderr, "flyby-headless: cannot write %s\n", options.frame_file.c_str());
    }
    if (options.variables) print_variables();
}

[[noreturn]] void end_on_timeout() {
    std::fprintf(stderr,
                 "flyby-headless: timed out after %g s (real time) before the program ended; "
                 "status %d\n",
                 options.timeout_seconds, TIMEOUT_STATUS);
    // Let the program thread park as it does at a stop, so its variables hold still for the
    // report. It notices at its next checkpoint or key poll.
    shutting_down.store(1);
    event_pending.store(1);
    const double give_up = real_seconds() + PARK_WAIT_SECONDS;
    while ((parked_threads.load() & PARKED_PROGRAM) == 0 && real_seconds() < give_up) sleep_ms(1);
    exit_process(TIMEOUT_STATUS);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = parse_options(argc, argv);
    if (status >= 0) return status;

    // Nothing of the desktop takes part: no message boxes, and the lock keys are not read
    // from a keyboard, so runs do not depend on who starts them where.
    unsetenv("DISPLAY");
    set_message_box_handler(report_message_box);
    set_time_scale(options.speed);
    add_exit_hook(report_at_exit);

    // The recording's file is begun before the run, so a folder that cannot take it stops the
    // run before it starts.
    std::string problem;
    if (!options.record_file.empty() &&
        !start_gif_recording(options.record_file, RECORDING_QUEUE_FRAMES, &problem)) {
        std::fprintf(stderr, "flyby-headless: --record \"%s\": %s\n", options.record_file.c_str(),
                     problem.c_str());
        return USAGE_STATUS;
    }
    if (!options.frames_dir.empty())
        start_frame_recorder(options.frames_dir.c_str(), RECORDING_QUEUE_FRAMES);
    KeyFeeder feeder = make_key_feeder(options.keys);
    start_runtime(static_cast<int>(options.program_argv.size()) - 1, options.program_argv.data());

    // The runtime loop ends the process. This thread polls about once per runtime millisecond
    // and only copies frames, well within the two produce ticks (64 ms) a ready frame waits
    // before the producer may reuse its slot.
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(frame_lock);
            take_frames();
        }
        feed_next_key(&feeder);
        if (options.timeout_seconds > 0 && real_seconds() > options.timeout_seconds)
            end_on_timeout();
        sleep_ms(1);
    }
}
