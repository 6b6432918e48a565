/*
 * Encodes frames into an animated GIF written under a hidden temporary name beside the target,
 * then renamed into place on close. add_gif_frame keeps one frame pending and writes it only when
 * a different frame arrives, so each image's delay is known. write_pending lays the pending frame
 * on a canvas that only grows and writes just the rectangle changed since the shown picture. It
 * indexes that rectangle through a global table built from the first frame, a local table, or
 * giflib's quantiser. The header's screen size is patched at close to the final canvas, and the
 * second half runs the writer on a worker thread behind a FrameQueue.
 */
#include "runner/gif_recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "runner/frame_consumer.h"
#include "runner/frame_queue.h"
#include "screen/palette.h"

namespace {

// Frames may carry bits above the 24 colour bits; only the colour bits are compared and encoded.
constexpr uint32_t RGB_MASK = 0xFFFFFF;
constexpr int32_t GIF_MAX_COLOURS = 256;
constexpr int32_t GIF_MAX_SIDE = 65535;
constexpr uint8_t BACKGROUND_INDEX = 0;

struct Rect {
    int32_t x, y, width, height;
};

std::string gif_error_text(int code) {
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "unknown giflib error";
}

// Keeps only the first problem, so failures that follow from it do not hide the cause; the writing
// steps check problem and do nothing once it is set.
void fail(GifWriter* w, const std::string& problem) {
    if (w->problem.empty()) w->problem = problem;
}

// The smallest rectangle holding every pixel in which a and b differ; width 0 when none does.
Rect changed_rect(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int32_t width,
                  int32_t height) {
    int32_t top = -1, bottom = -1, left = width, right = -1;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* ra = a.data() + size_t(y) * size_t(width);
        const uint32_t* rb = b.data() + size_t(y) * size_t(width);
        // A row that is equal throughout is skipped whole; in a differing row both end scans must
        // stop at a difference, so l and r stay inside the row. Example: rows 3 and 5 differing at
        // columns 10..12 and 8..9 give x 8, y 3, width 5, height 3.
        if (std::memcmp(ra, rb, size_t(width) * sizeof(uint32_t)) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        int32_t l = 0;
        while (ra[l] == rb[l]) ++l;
        int32_t r = width - 1;
        while (ra[r] == rb[r]) --r;
        left = std::min(left, l);
        right = std::max(right, r);
    }
    if (top < 0) return Rect{0, 0, 0, 0};
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

ColorMapObject* make_colour_map(const std::vector<uint32_t>& colours) {
    // GIF colour tables have a power-of-two size of at least 2.
    int count = 2;
    while (count < static_cast<int>(colours.size())) count *= 2;
    // Example: 5 colours give a table of 8 with the last three black; 0 or 1 colours still give 2.
    std::vector<GifColorType> entries(size_t(count), GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i) {
        entries[i].Red = uint8_t(colours[i] >> 16);
        entries[i].Green = uint8_t(colours[i] >> 8);
        entries[i].Blue = uint8_t(colours[i]);
    }
    return GifMakeMapObject(count, entries.data());
}

// The colours of a frame, first seen first, then those of the default 256-colour palette,
// until 256: the flyby's text and graphics screens all find their colours here.
std::vector<uint32_t> first_colours(const std::vector<uint32_t>& frame) {
    std::vector<uint32_t> colours;
    std::unordered_map<uint32_t, int> seen;
    auto add = [&](uint32_t c) {
        // Stops at 256 entries, so colours of later frames beyond these need local tables; a
        // palette colour already in the frame is not added twice.
        if (static_cast<int32_t>(colours.size()) < GIF_MAX_COLOURS && seen.emplace(c, 0).second)
            colours.push_back(c);
    };
    for (uint32_t c : frame) add(c);
    for (uint32_t c : BUILTIN_VGA_PALETTE_256) add(c & RGB_MASK);
    return colours;
}

// The 11 bytes naming the extension, then sub-block 1: loop count 0 (for ever).
bool put_loop_extension(GifFileType* gif) {
    static const char NAME[] = "NETSCAPE2.0";
    const uint8_t loop[3] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, NAME) == GIF_OK &&
           EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool start_file(GifWriter* w) {
    // The global table comes from the first frame alone; every later index_rect lookup uses the
    // global_index filled here.
    w->global_colours = first_colours(w->shown);
    for (size_t i = 0; i < w->global_colours.size(); ++i)
        w->global_index.emplace(w->global_colours[i], uint8_t(i));
    ColorMapObject* map = make_colour_map(w->global_colours);
    // Asks for the GIF89 header, which the graphics control and application extensions belong to.
    EGifSetGifVersion(w->gif, true);
    const bool ok = map != nullptr &&
                    EGifPutScreenDesc(w->gif, w->canvas_width, w->canvas_height, 8,
                                      BACKGROUND_INDEX, map) == GIF_OK &&
                    put_loop_extension(w->gif);
    GifFreeMapObject(map);
    if (!ok) fail(w, "cannot write the GIF header: " + gif_error_text(w->gif->Error));
    return ok;
}

// Indices of the rectangle's pixels in `out`; a colour table of the image's own in *local when
// the global one lacks a colour (null otherwise).
bool index_rect(GifWriter* w, const std::vector<uint32_t>& picture, Rect r,
                std::vector<GifPixelType>* out, ColorMapObject** local) {
    // First tries the global table for every pixel, stopping at the first miss; only then does it
    // build the image's own table, whose indices overwrite out completely.
    out->resize(size_t(r.width) * size_t(r.height));
    *local = nullptr;
    std::unordered_map<uint32_t, int> own;  // the image's colours, once one is missing globally
    bool global_will_do = true;
    for (int32_t y = 0; y < r.height; ++y) {
        const uint32_t* row = picture.data() + size_t(r.y + y) * size_t(w->canvas_width) + r.x;
        for (int32_t x = 0; x < r.width; ++x) {
            auto it = w->global_index.find(row[x]);
            if (it == w->global_index.end()) {
                global_will_do = false;
                break;
            }
            (*out)[size_t(y) * size_t(r.width) + size_t(x)] = GifPixelType(it->second);
        }
        if (!global_will_do) break;
    }
    if (global_will_do) return true;

    std::vector<uint32_t> colours;
    for (int32_t y = 0; y < r.height; ++y) {
        const uint32_t* row = picture.data() + size_t(r.y + y) * size_t(w->canvas_width) + r.x;
        for (int32_t x = 0; x < r.width; ++x) {
            auto [it, added] = own.emplace(row[x], int(colours.size()));
            if (added) colours.push_back(row[x]);
            (*out)[size_t(y) * size_t(r.width) + size_t(x)] = GifPixelType(it->second & 0xFF);
        }
    }
    if (static_cast<int32_t>(colours.size()) <= GIF_MAX_COLOURS) {
        *local = make_colour_map(colours);
        return *local != nullptr;
    }
    // More colours than a GIF image can hold: let giflib pick 256 of them.
    const size_t n = out->size();
    std::vector<GifByteType> red(n), green(n), blue(n);
    for (int32_t y = 0; y < r.height; ++y) {
        const uint32_t* row = picture.data() + size_t(r.y + y) * size_t(w->canvas_width) + r.x;
        for (int32_t x = 0; x < r.width; ++x) {
            const size_t i = size_t(y) * size_t(r.width) + size_t(x);
            red[i] = GifByteType(row[x] >> 16);
            green[i] = GifByteType(row[x] >> 8);
            blue[i] = GifByteType(row[x]);
        }
    }
    std::vector<GifColorType> entries(GIF_MAX_COLOURS);
    int size = GIF_MAX_COLOURS;
    // GifQuantizeBuffer writes its own indices into out and its colours into entries; the map is
    // made from all 256 entries.
    if (GifQuantizeBuffer(unsigned(r.width), unsigned(r.height), &size, red.data(), green.data(),
                          blue.data(), out->data(), entries.data()) != GIF_OK)
        return false;
    *local = GifMakeMapObject(GIF_MAX_COLOURS, entries.data());
    // Counts the images whose colours had to be reduced; finish_gif_recording reports it.
    ++w->quantised;
    return *local != nullptr;
}

// Writes the pending frame as the next image, shown until end_us.
void write_pending(GifWriter* w, int64_t end_us) {
    if (!w->problem.empty()) return;
    // The canvas only grows: a smaller frame sits at the top left over black, and a larger one
    // widens the canvas. Example: a 640 x 400 canvas and a 720 x 400 frame give 720 x 400 and a
    // full-canvas image.
    const int32_t width = std::max(w->canvas_width, w->pending_width);
    const int32_t height = std::max(w->canvas_height, w->pending_height);
    const bool grown = width != w->canvas_width || height != w->canvas_height;
    // The pending frame on the canvas: black where it does not reach.
    std::vector<uint32_t> picture(size_t(width) * size_t(height), 0);
    for (int32_t y = 0; y < w->pending_height; ++y)
        std::copy_n(w->pending.data() + size_t(y) * size_t(w->pending_width), w->pending_width,
                    picture.data() + size_t(y) * size_t(width));

    Rect r{0, 0, width, height};
    // The first image starts the file with a global table taken from itself and is written whole.
    if (w->images == 0) {
        w->canvas_width = width;
        w->canvas_height = height;
        w->shown = picture;
        if (!start_file(w)) return;
    } else if (grown) {
        // A larger screen: every pixel of it is written, the new area was never painted.
        w->canvas_width = width;
        w->canvas_height = height;
        // Only giflib's in-memory header changes, since the screen descriptor is already written;
        // patch_screen_size puts the final size into the file.
        w->gif->SWidth = width;
        w->gif->SHeight = height;
    } else {
        r = changed_rect(w->shown, picture, width, height);
        if (r.width == 0) r = Rect{0, 0, 1, 1};  // still an image, to carry the delay
    }

    // Delays by the program clock, rounded on the running total so no rounding adds up.
    const int64_t end_cs = static_cast<int64_t>(std::llround(double(end_us - w->first_us) / 1e4));
    // The clamp keeps each delay at least GIF_MIN_DELAY_CS and within the 16-bit field; a raised
    // delay is still added to written_cs, so the next delays shrink to make it up.
    const int64_t delay = std::clamp<int64_t>(end_cs - w->written_cs, GIF_MIN_DELAY_CS, 65535);
    // Example, with no clamping: images ending 33 ms and 66 ms after first_us round to 3 and 7 cs,
    // giving delays 3 and 4, so the total follows the clock.
    w->written_cs += delay;
    // DISPOSE_DO_NOT leaves each image on screen, which is why the next one only needs to cover
    // the changed rectangle.
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, int(delay), NO_TRANSPARENT_COLOR};
    GifByteType control_bytes[4];
    EGifGCBToExtension(&control, control_bytes);

    std::vector<GifPixelType> indices;
    ColorMapObject* local = nullptr;
    bool ok = index_rect(w, picture, r, &indices, &local);
    ok = ok && EGifPutExtension(w->gif, GRAPHICS_EXT_FUNC_CODE, 4, control_bytes) == GIF_OK &&
         EGifPutImageDesc(w->gif, r.x, r.y, r.width, r.height, false, local) == GIF_OK;
    for (int32_t y = 0; ok && y < r.height; ++y)
        ok = EGifPutLine(w->gif, indices.data() + size_t(y) * size_t(r.width), r.width) == GIF_OK;
    GifFreeMapObject(local);
    if (!ok) {
        fail(w, "cannot write an image: " + gif_error_text(w->gif->Error));
        return;
    }
    // shown becomes the full canvas just written, the base for the next changed_rect.
    w->shown.swap(picture);
    ++w->images;
}

// The logical screen is the largest frame, known only at the end: its size sits in bytes 6-9.
bool patch_screen_size(const std::string& path, int32_t width, int32_t height) {
    // Reopens the closed temporary file; the header starts with 6 signature bytes, then the width
    // and height, little-endian.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (f == nullptr) return false;
    const uint8_t size[4] = {uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                             uint8_t(height >> 8)};
    const bool ok = std::fseek(f, 6, SEEK_SET) == 0 && std::fwrite(size, 1, 4, f) == 4;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool open_gif_writer(GifWriter* writer, const std::string& path, std::string* problem) {
    namespace fs = std::filesystem;
    *writer = GifWriter{};
    std::error_code ec;
    const fs::path target(path);
    // A path naming a folder, or with no file name, leaves nothing to rename the temporary file
    // to.
    if (target.filename().empty() || fs::is_directory(target, ec)) {
        *problem = "is a folder, not a file name";
        return false;
    }
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // Example: out/run.gif gives out/.run.gif.XXXXXX, which mkstemp turns into a new file with a
    // unique suffix in the same folder, so the final rename stays in that folder.
    std::string hidden_name = target.filename().string();
    hidden_name.insert(0, 1, '.');
    hidden_name.append(".XXXXXX");
    std::string temp = (folder / hidden_name).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        *problem = "cannot write in the folder " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; the finished recording gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    int error = 0;
    writer->gif = EGifOpenFileHandle(fd, &error);
    if (writer->gif == nullptr) {
        close(fd);
        unlink(temp.c_str());
        *problem = "cannot start the GIF: " + gif_error_text(error);
        return false;
    }
    writer->path = path;
    writer->temp_path = temp;
    return true;
}

void add_gif_frame(GifWriter* w, const uint32_t* pixels, int32_t width, int32_t height,
                   int64_t now_us) {
    // Without an open writer, or once a problem is recorded, frames are ignored, so callers may go
    // on adding after a failure.
    if (w->gif == nullptr || !w->problem.empty()) return;
    if (width <= 0 || height <= 0 || width > GIF_MAX_SIDE || height > GIF_MAX_SIDE) {
        fail(w, "a frame of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels does not fit a GIF");
        return;
    }
    const size_t count = size_t(width) * size_t(height);
    const bool first = w->pending.empty();
    if (!first && width == w->pending_width && height == w->pending_height) {
        bool same = true;
        for (size_t i = 0; same && i < count; ++i) same = (pixels[i] & RGB_MASK) == w->pending[i];
        if (same) return;  // nothing new to see: the pending frame stays on screen longer
    }
    // The first frame sets the clock origin; each later different frame ends the pending one at
    // its own time, which becomes that image's delay.
    if (first) {
        w->first_us = now_us;
    } else {
        write_pending(w, now_us);
    }
    w->pending.resize(count);
    for (size_t i = 0; i < count; ++i) w->pending[i] = pixels[i] & RGB_MASK;
    w->pending_width = width;
    w->pending_height = height;
    w->pending_us = now_us;
}

void discard_gif_writer(GifWriter* w) {
    if (w->gif == nullptr) return;
    int error = 0;
    // The file was never renamed, so the partial temporary file is removed after giflib closes it.
    EGifCloseFile(w->gif, &error);
    w->gif = nullptr;
    unlink(w->temp_path.c_str());
}

// The pending frame is written as lasting until end_us. The header patch and the rename run only
// while no problem is recorded, and any problem removes the temporary file, so the target path
// never receives a partial GIF.
bool close_gif_writer(GifWriter* w, int64_t end_us) {
    if (w->gif == nullptr) return false;
    if (w->pending.empty()) fail(w, "no frame was produced");
    if (w->problem.empty()) write_pending(w, end_us);
    int error = 0;
    if (EGifCloseFile(w->gif, &error) != GIF_OK)
        fail(w, "cannot finish the GIF: " + gif_error_text(error));
    w->gif = nullptr;
    if (w->problem.empty() && !patch_screen_size(w->temp_path, w->canvas_width, w->canvas_height))
        fail(w, std::string("cannot finish the GIF: ") + std::strerror(errno));
    if (w->problem.empty() && std::rename(w->temp_path.c_str(), w->path.c_str()) != 0)
        fail(w, "cannot rename the finished GIF: " + std::string(std::strerror(errno)));
    if (!w->problem.empty()) unlink(w->temp_path.c_str());
    return w->problem.empty();
}

// --- the runner's recording thread ----------------------------------------------------------

namespace {

// Never destroyed: the encoder thread waits on it until the process ends. The writer is used
// by the encoder thread while frames wait, and by the others only once the queue is drained.
FrameQueue& recording = *new FrameQueue{};
// Touched by other threads only after drain_frame_queue has returned with the lock held, when the
// encoder thread is not inside add_gif_frame.
GifWriter recording_writer;

void encode_frame(const QueuedFrame& entry) {
    add_gif_frame(&recording_writer, entry.frame.pixels, entry.frame.width, entry.frame.height,
                  entry.now_us);
}

void encode_frames() {
    serve_frame_queue(recording);
}

}  // namespace

bool start_gif_recording(const std::string& path, int32_t capacity, std::string* problem) {
    std::unique_lock<std::mutex> guard(recording.lock);
    drain_frame_queue(recording, guard);
    // Closes and deletes the temporary file of a recording started but never finished; with no
    // open writer it does nothing.
    discard_gif_writer(&recording_writer);  // a recording never finished
    // Stays false when opening fails, so queued frames are ignored and finish_gif_recording
    // reports no recording.
    recording.accepting = false;
    if (!open_gif_writer(&recording_writer, path, problem)) return false;
    recording.handle = encode_frame;
    restart_frame_queue(recording, capacity, encode_frames);
    return true;
}

void record_gif_frame(const KeptFrame& frame, int64_t now_us) {
    queue_frame(recording, frame, now_us);
}

void wait_for_gif_encoder() {
    std::unique_lock<std::mutex> guard(recording.lock);
    drain_frame_queue(recording, guard);
}

GifRecordingResult finish_gif_recording(int64_t end_us) {
    std::unique_lock<std::mutex> guard(recording.lock);
    drain_frame_queue(recording, guard);
    // accepting marks a started, unfinished recording; clearing it before closing makes a second
    // finish report none.
    if (!recording.accepting) return GifRecordingResult{false, 0, 0, 0, "no recording was started"};
    recording.accepting = false;
    // The queue is drained and the lock held, so the encoder thread cannot be using the writer.
    const bool ok = close_gif_writer(&recording_writer, end_us);
    return GifRecordingResult{ok, recording_writer.images, recording_writer.quantised,
                              recording.dropped, recording_writer.problem};
}
