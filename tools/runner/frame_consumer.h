// Frames kept in memory instead of shown in a window, for running the program without a
// screen. The consumer works on the frame slots by the renderer's rules, but takes the ready
// frames in the order they were made, so a recording loses none: the oldest ready slot becomes
// FRAME_SHOWN and the slot shown before it, which is older, FRAME_FREE. The newest frame thus
// always stays ready or shown, where the producer finds it as the base of the next text frame.
// It keeps a copy of its own, so the picture stays whole once the slot is reused. No GL.
#pragma once

#include <cstddef>
#include <cstdint>

struct KeptFrame {
    uint32_t* pixels;  // owned; width x height pixels in the frame slots' format
    int32_t width;
    int32_t height;
    size_t capacity;  // pixels the buffer holds
    uint64_t number;  // the frame's number; 0 while no frame has been kept
};

// Takes the oldest ready frame into kept. False when no frame was ready (or memory ran out,
// and kept still holds the frame before).
bool take_next_frame(KeptFrame* kept);
// Copies a frame; false when memory runs out (destination unchanged).
bool copy_kept_frame(KeptFrame* destination, const KeptFrame& source);
void free_kept_frame(KeptFrame* kept);
