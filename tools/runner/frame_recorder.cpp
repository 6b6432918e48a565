#include "runner/frame_recorder.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/png_file.h"
#include "platform/process.h"
#include "runner/frame_consumer.h"

namespace {

struct FrameRecorder {
    std::mutex lock;
    std::condition_variable changed;
    std::string directory;
    std::vector<KeptFrame> queue;  // a ring; entries keep their buffers for reuse
    size_t head;                   // oldest waiting frame
    size_t count;                  // frames waiting, the one being written included
    RecordingResult result;
    bool writer_started;
};

// Never destroyed: the writer thread waits on it for ever, and destroying a condition
// variable that a thread waits on blocks the process's exit.
FrameRecorder& recorder = *new FrameRecorder{};

void write_frames() {
    for (;;) {
        std::unique_lock<std::mutex> guard(recorder.lock);
        recorder.changed.wait(guard, [] { return recorder.count > 0; });
        // The entry stays counted while it is written, so record_frame leaves it alone.
        const KeptFrame& frame = recorder.queue[recorder.head];
        char name[40];
        std::snprintf(name, sizeof name, "/frame_%06llu.png",
                      static_cast<unsigned long long>(frame.number));
        const std::string path = recorder.directory + name;
        guard.unlock();
        const bool ok = write_png_rgb(path.c_str(), frame.pixels, frame.width, frame.height);
        guard.lock();
        ++(ok ? recorder.result.written : recorder.result.failed);
        recorder.head = (recorder.head + 1) % recorder.queue.size();
        --recorder.count;
        recorder.changed.notify_all();
    }
}

}  // namespace

void start_frame_recorder(const char* directory, int32_t capacity) {
    std::unique_lock<std::mutex> guard(recorder.lock);
    // A new recording (tests make several) begins once the last one is written out.
    recorder.changed.wait(guard, [] { return recorder.count == 0; });
    for (KeptFrame& entry : recorder.queue) free_kept_frame(&entry);
    recorder.directory = directory;
    recorder.queue.assign(size_t(capacity < 1 ? 1 : capacity), KeptFrame{nullptr, 0, 0, 0, 0});
    recorder.head = 0;
    recorder.result = RecordingResult{0, 0, 0};
    if (!recorder.writer_started) {
        recorder.writer_started = true;
        start_thread(write_frames);
    }
}

void record_frame(const KeptFrame& frame) {
    std::lock_guard<std::mutex> guard(recorder.lock);
    if (recorder.count == recorder.queue.size()) {
        ++recorder.result.dropped;
        return;
    }
    KeptFrame& entry = recorder.queue[(recorder.head + recorder.count) % recorder.queue.size()];
    if (!copy_kept_frame(&entry, frame)) {
        ++recorder.result.dropped;
        return;
    }
    ++recorder.count;
    recorder.changed.notify_all();
}

RecordingResult finish_recording() {
    std::unique_lock<std::mutex> guard(recorder.lock);
    recorder.changed.wait(guard, [] { return recorder.count == 0; });
    return recorder.result;
}
