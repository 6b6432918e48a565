// The mouse event queue: a ring of 65 536 records that the window callbacks append to.
#pragma once

#include <cstdint>

struct MouseEventRecord {
    int16_t x;
    int16_t y;
    uint32_t buttons;  // bit n-1 = button n held
    int16_t move_x;
    int16_t move_y;
};

constexpr int32_t MOUSE_QUEUE_SIZE = 65535;  // highest index of the ring

struct MouseEventQueue {
    int32_t size;   // highest ring index
    int32_t write;  // newest record
    int32_t read;
    MouseEventRecord* ring;
};

extern int32_t current_mouse_queue;
extern int32_t default_mouse_queue;

// Adds the first queue to the handle list; it becomes the current and the default queue.
void create_default_mouse_queue();
MouseEventQueue* mouse_queue(int32_t handle);
// Appends a record; when the ring is full the oldest record is lost.
void append_mouse_event(MouseEventQueue* queue, const MouseEventRecord& record);
