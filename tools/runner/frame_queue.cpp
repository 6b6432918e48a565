/*
 * A ring of kept frames passed from any thread calling queue_frame to one worker running
 * serve_frame_queue. queue_frame copies into the entry after the waiting ones, and the worker
 * handles the oldest outside the lock, advancing head and count only afterwards. drain_frame_queue
 * waits for count to reach zero. Every shared field changes under queue.lock, and every change is
 * announced on queue.changed, which both waits use.
 */
#include "runner/frame_queue.h"

#include "platform/process.h"

void drain_frame_queue(FrameQueue& queue, std::unique_lock<std::mutex>& guard) {
    queue.changed.wait(guard, [&] { return queue.count == 0; });
}

void restart_frame_queue(FrameQueue& queue, int32_t capacity, void (*worker)()) {
    for (QueuedFrame& entry : queue.ring) free_kept_frame(&entry.frame);
    // A capacity of 0 or less still gives one entry, so the modulo on ring.size() never divides by
    // zero.
    queue.ring.assign(size_t(capacity < 1 ? 1 : capacity),
                      QueuedFrame{KeptFrame{nullptr, 0, 0, 0, 0}, 0});
    queue.head = 0;
    queue.dropped = 0;
    queue.accepting = true;
    if (!queue.worker_started) {
        queue.worker_started = true;
        start_thread(worker);
    }
}

void serve_frame_queue(FrameQueue& queue) {
    for (;;) {
        std::unique_lock<std::mutex> guard(queue.lock);
        queue.changed.wait(guard, [&] { return queue.count > 0; });
        // The entry stays counted while it is handled, so queue_frame leaves it alone.
        const QueuedFrame& entry = queue.ring[queue.head];
        guard.unlock();
        queue.handle(entry);
        guard.lock();
        queue.head = (queue.head + 1) % queue.ring.size();
        --queue.count;
        queue.changed.notify_all();
    }
}

void queue_frame(FrameQueue& queue, const KeptFrame& frame, int64_t now_us) {
    std::lock_guard<std::mutex> guard(queue.lock);
    if (!queue.accepting) return;
    if (queue.count == queue.ring.size()) {
        ++queue.dropped;
        return;
    }
    QueuedFrame& entry = queue.ring[(queue.head + queue.count) % queue.ring.size()];
    if (!copy_kept_frame(&entry.frame, frame)) {
        ++queue.dropped;
        return;
    }
    entry.now_us = now_us;
    ++queue.count;
    queue.changed.notify_all();
}
