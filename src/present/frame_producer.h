// Frame production: turns the display image into a 32-bit frame in one of the frame slots.
// Runs on the runtime loop thread, once per produce tick while auto_display is non-zero.
#pragma once

#include <cstdint>

struct Image;

// The size of the frame an image makes: a text image's cells times its font's cell, any other
// image its own pixels. Frame production allocates its frames in this size.
struct FrameSize {
    int32_t width;
    int32_t height;
};
FrameSize frame_size_of(const Image* image);

// Colours of mode 10's pseudo-colours 0-8 in each blink phase (alpha 0).
constexpr int MODE10_PSEUDO_COLOURS = 9;
extern uint32_t mode10_colours[2][MODE10_PSEUDO_COLOURS];
void fill_mode10_colours();

// Slots, counters and the producer's caches back to their start state.
void reset_frame_production();

// Builds the next frame from the display image, or skips it when nothing visible changed.
void produce_frame();

// True when the next frames cannot differ from the newest one until the program thread's
// quiet wait ends (program_quiet_word): the display image is a graphics image whose frame
// does not follow the blink clock, and it was looked at during this wait.
bool frames_unchanged_while_quiet();
