#include "runner/frame_recorder.h"

#include <cstdio>
#include <string>

#include "platform/png_file.h"
#include "runner/frame_queue.h"

namespace {

// Never destroyed: the writer thread waits on it for ever, and destroying a condition
// variable that a thread waits on blocks the process's exit.
FrameQueue& queue = *new FrameQueue{};
// Set while the queue is drained; counted by the writer thread, read once the queue is drained.
std::string directory;
uint64_t written = 0;
uint64_t failed = 0;

void write_frame(const QueuedFrame& entry) {
    char name[40];
    std::snprintf(name, sizeof name, "/frame_%06llu.png",
                  static_cast<unsigned long long>(entry.frame.number));
    const std::string path = directory + name;
    const bool ok =
        write_png_rgb(path.c_str(), entry.frame.pixels, entry.frame.width, entry.frame.height);
    ++(ok ? written : failed);
}

void write_frames() {
    serve_frame_queue(queue);
}

}  // namespace

void start_frame_recorder(const char* target_directory, int32_t capacity) {
    std::unique_lock<std::mutex> guard(queue.lock);
    // A new recording (tests make several) begins once the last one is written out.
    drain_frame_queue(queue, guard);
    directory = target_directory;
    written = 0;
    failed = 0;
    queue.handle = write_frame;
    restart_frame_queue(queue, capacity, write_frames);
}

void record_frame(const KeptFrame& frame) {
    queue_frame(queue, frame, 0);
}

RecordingResult finish_recording() {
    std::unique_lock<std::mutex> guard(queue.lock);
    drain_frame_queue(queue, guard);
    return RecordingResult{written, queue.dropped, failed};
}
