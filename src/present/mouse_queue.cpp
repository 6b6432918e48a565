/*
 * Keeps mouse event queues in a handle list; the first one created becomes both the current and
 * the default queue. Appends overwrite the oldest record once the ring wraps onto the read
 * position.
 */
#include "present/mouse_queue.h"

#include <cstdlib>

#include "present/runtime_handle_lists.h"

int32_t current_mouse_queue = 0;
int32_t default_mouse_queue = 0;

void create_default_mouse_queue() {
    int32_t h = list_add(handle_lists.mouse_event_queues);
    auto* queue = static_cast<MouseEventQueue*>(list_item(handle_lists.mouse_event_queues, h));
    if (!queue) return;
    queue->size = MOUSE_QUEUE_SIZE;
    // Size + 1 records, because the indices run from 0 to size inclusive. The ring is zeroed, so
    // the first mask read finds no buttons held.
    queue->ring = static_cast<MouseEventRecord*>(
        std::calloc(static_cast<size_t>(MOUSE_QUEUE_SIZE) + 1, sizeof(MouseEventRecord)));
    current_mouse_queue = h;
    default_mouse_queue = h;
}

MouseEventQueue* mouse_queue(int32_t handle) {
    return static_cast<MouseEventQueue*>(list_item(handle_lists.mouse_event_queues, handle));
}

void append_mouse_event(MouseEventQueue* queue, const MouseEventRecord& record) {
    if (!queue || !queue->ring) return;
    // From write 65535 the next slot is 0. Read is pushed on first, so it never stays on the slot
    // being overwritten.
    int32_t next = queue->write + 1 > queue->size ? 0 : queue->write + 1;
    if (next == queue->read) queue->read = queue->read + 1 > queue->size ? 0 : queue->read + 1;
    queue->write = next;
    queue->ring[next] = record;
}
