// Writes kept frames as numbered PNG files (DIR/frame_NNNNNN.png, by frame number) on a thread
// of its own, so that whoever takes the frames never waits for the encoder. At most a fixed
// number of frames wait to be written; a frame that finds the queue full is dropped and counted.
#pragma once

#include <cstdint>

struct KeptFrame;

struct RecordingResult {
    uint64_t written;
    uint64_t dropped;  // the queue was full
    uint64_t failed;   // the file could not be written
};

// Starts a recording (and the writer thread, the first time); capacity is the number of frames
// that may wait. A recording still being written is finished first.
void start_frame_recorder(const char* directory, int32_t capacity);
// Queues a copy of the frame, or counts it as dropped.
void record_frame(const KeptFrame& frame);
// Waits until every queued frame has been written, then reports the counts so far.
RecordingResult finish_recording();
