// Animated GIF recordings of a run, written with giflib.
//
// Each kept frame that differs from the one before becomes one image holding only the rectangle
// that changed (drawn over the images before it, which stay), shown for the program time until
// the next frame came (or the recording ended). GIF delays count hundredths of a second; the
// rounding is carried from image to image, so the delays add up to the recorded program time.
// No delay is shorter than GIF_MIN_DELAY_CS, because viewers stretch shorter ones to a tenth of
// a second. The animation loops for ever.
//
// Colours stay exact: a global colour table holds the first frame's colours and then the
// default 256-colour palette; an image with other colours gets a table of its own. Only an image
// whose changed rectangle holds more than 256 colours (a 32-bit screen) is reduced to 256 by
// giflib's quantiser, and counted.
//
// The file is written under a temporary name in the target's folder and renamed only when it is
// complete, so a run that dies leaves no GIF that looks whole.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct KeptFrame;
struct GifFileType;

constexpr int32_t GIF_MIN_DELAY_CS = 2;

struct GifWriter {
    GifFileType* gif;             // null while nothing is open
    std::string path;             // the finished file
    std::string temp_path;        // the file being written
    std::vector<uint32_t> shown;  // 0xRRGGBB: what the images written so far show
    int32_t canvas_width;         // the largest frame so far; smaller frames sit on black
    int32_t canvas_height;
    std::vector<uint32_t> pending;  // the newest frame; written once its time on screen is known
    int32_t pending_width;
    int32_t pending_height;
    int64_t pending_us;  // program time the pending frame came
    int64_t first_us;    // program time of the first frame
    int64_t written_cs;  // delays written so far, in hundredths of a second
    std::vector<uint32_t> global_colours;
    std::unordered_map<uint32_t, uint8_t> global_index;  // colour -> its entry
    uint64_t images;
    uint64_t quantised;   // images reduced to 256 colours
    std::string problem;  // the first failure; empty while all is well
};

struct GifRecordingResult {
    bool ok;
    uint64_t images;
    uint64_t quantised;
    uint64_t dropped;  // frames that found the queue full (their change shows in the next image)
    std::string problem;
};

// Creates the temporary file beside path. False, with a one-line reason in *problem, when path
// is a folder or its folder does not exist or cannot be written.
bool open_gif_writer(GifWriter* writer, const std::string& path, std::string* problem);
// A frame (0xAARRGGBB or 0xRRGGBB; alpha is ignored) that came at program time now_us.
void add_gif_frame(GifWriter* writer, const uint32_t* pixels, int32_t width, int32_t height,
                   int64_t now_us);
// Writes the last frame, shown until end_us, completes the file and renames it; without any
// frame, or after a failure, the temporary file is removed instead. False on failure.
bool close_gif_writer(GifWriter* writer, int64_t end_us);
// Gives up the file being written: closes and removes it.
void discard_gif_writer(GifWriter* writer);

// The runner's recording: frames are queued (at most capacity wait) and encoded on a thread of
// its own, so taking frames never waits for the encoder.
bool start_gif_recording(const std::string& path, int32_t capacity, std::string* problem);
void record_gif_frame(const KeptFrame& frame, int64_t now_us);
// Waits until every queued frame is encoded, so the frames recorded next find room.
void wait_for_gif_encoder();
// Waits for the queue, then closes the file as close_gif_writer does.
GifRecordingResult finish_gif_recording(int64_t end_us);
