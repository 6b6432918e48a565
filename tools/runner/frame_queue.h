// Frames handed from whoever takes them to a worker thread that writes them out, so that taking
// frames never waits for an encoder. A ring of a fixed number of entries keeps its buffers for
// reuse; a frame that finds the ring full is dropped and counted.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "runner/frame_consumer.h"

struct QueuedFrame {
    KeptFrame frame;
    int64_t now_us;  // when it was taken
};

struct FrameQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<QueuedFrame> ring;
    size_t head = 0;   // oldest waiting frame
    size_t count = 0;  // frames waiting, the one being handled included
    uint64_t dropped = 0;
    bool accepting = false;  // frames queued while false are ignored (not counted)
    bool worker_started = false;
    // Runs on the worker thread, outside the lock; the entry is left alone until it returns.
    void (*handle)(const QueuedFrame& entry) = nullptr;
};

// Waits (holding `guard` on the queue's lock) until every queued frame has been handled.
void drain_frame_queue(FrameQueue& queue, std::unique_lock<std::mutex>& guard);
// With the lock held and the queue drained: a ring of `capacity` entries (at least 1), nothing
// dropped, frames accepted; `worker` (which calls serve_frame_queue) is started the first time.
void restart_frame_queue(FrameQueue& queue, int32_t capacity, void (*worker)());
// The worker thread's body: handles the frames in order, for ever.
[[noreturn]] void serve_frame_queue(FrameQueue& queue);
// Queues a copy of the frame; counts it as dropped when the ring is full or the copy fails.
void queue_frame(FrameQueue& queue, const KeptFrame& frame, int64_t now_us);
