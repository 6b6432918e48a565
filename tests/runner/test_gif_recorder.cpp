/*
 * Tests the GIF recorder by writing movies and reading them back with the GIF reader, checking
 * image rectangles, delays, colour tables and what a viewer would show. The writer is driven
 * directly through open_gif_writer, add_gif_frame and close_gif_writer with times in microseconds,
 * or through the runner's queue with start_gif_recording, record_gif_frame and
 * finish_gif_recording. Reading back goes through read_gif_movie, whose callback collects the full
 * picture after each image so frames can be compared pixel for pixel. Other tests check that the
 * file only appears once complete and that places it cannot be written are refused with a one-line
 * reason.
 */
#include "runner/gif_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runner/frame_consumer.h"
#include "runner/gif_reader.h"

namespace {

namespace fs = std::filesystem;

// Colours are 24-bit 0xRRGGBB without alpha, the form the reader's pictures are compared in.
constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t YELLOW = 0xFFFF55;
constexpr uint32_t CYAN = 0x55FFFF;
constexpr uint32_t WHITE = 0xFFFFFF;

struct Picture {
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;
};

Picture filled(int32_t width, int32_t height, uint32_t colour) {
    return Picture{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), colour)};
}

// Takes the picture by value and returns the changed copy, so calls can be chained to build a
// frame from the one before.
Picture with_pixel(Picture p, int32_t x, int32_t y, uint32_t colour) {
    p.pixels[size_t(y) * size_t(p.width) + size_t(x)] = colour;
    return p;
}

// Every picture a viewer shows, one per image.
struct Shown {
    std::vector<std::vector<uint32_t>> pictures;
};

// read_gif_movie calls this after each image with the composed picture, so `shown` ends with one
// picture per image.
bool keep_picture(const GifMovie& movie, void* context) {
    static_cast<Shown*>(context)->pictures.push_back(movie.picture);
    return true;
}

class GifRecorder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/gif_recorder_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = (dir / "run.gif").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Records the pictures, each coming at the given program time in ms, ending at end_ms.
    void record(const std::vector<Picture>& pictures, const std::vector<int64_t>& at_ms,
                int64_t end_ms) {
        // Times are given in milliseconds and multiplied by 1000 because the writer takes
        // microseconds.
        GifWriter writer;
        std::string problem;
        ASSERT_TRUE(open_gif_writer(&writer, path, &problem)) << problem;
        for (size_t i = 0; i < pictures.size(); ++i)
            add_gif_frame(&writer, pictures[i].pixels.data(), pictures[i].width, pictures[i].height,
                          at_ms[i] * 1000);
        ASSERT_TRUE(close_gif_writer(&writer, end_ms * 1000)) << writer.problem;
        // The writer's count of images that needed colour reduction is kept before the movie is
        // read back.
        quantised = writer.quantised;
        ASSERT_TRUE(read_gif_movie(path.c_str(), &movie, &problem, keep_picture, &shown))
            << problem;
    }

    std::vector<int32_t> delays() const {
        std::vector<int32_t> d;
        for (const GifImageInfo& image : movie.images) d.push_back(image.delay_cs);
        return d;
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir;
    std::string path;
    GifMovie movie;
    Shown shown;
    uint64_t quantised = 0;
};

// The first image covers the whole screen; the second spans (10,5) to (20,9), so it is 20-10+1 =
// 11 wide and 9-5+1 = 5 high; the third changes only (63,47), one pixel.
TEST_F(GifRecorder, EachChangedFrameIsOneImageOfItsChangedRectangleAndLoops) {
    const Picture a = filled(64, 48, BLACK);
    const Picture b = with_pixel(with_pixel(a, 10, 5, YELLOW), 20, 9, CYAN);
    const Picture c = with_pixel(b, 63, 47, WHITE);
    record({a, b, c}, {0, 40, 80}, 120);

    ASSERT_EQ(movie.images.size(), 3u);
    EXPECT_TRUE(movie.loops_for_ever);
    EXPECT_EQ(movie.width, 64);
    EXPECT_EQ(movie.height, 48);
    const GifImageInfo& first = movie.images[0];
    EXPECT_EQ(first.width * first.height, 64 * 48);
    const GifImageInfo& second = movie.images[1];
    EXPECT_EQ(second.left, 10);
    EXPECT_EQ(second.top, 5);
    EXPECT_EQ(second.width, 11);
    EXPECT_EQ(second.height, 5);
    const GifImageInfo& third = movie.images[2];
    EXPECT_EQ(third.left, 63);
    EXPECT_EQ(third.top, 47);
    EXPECT_EQ(third.width * third.height, 1);
    // The pictures a viewer shows are the frames, colour for colour, from one shared table.
    ASSERT_EQ(shown.pictures.size(), 3u);
    EXPECT_EQ(shown.pictures[0], a.pixels);
    EXPECT_EQ(shown.pictures[1], b.pixels);
    EXPECT_EQ(shown.pictures[2], c.pixels);
    for (const GifImageInfo& image : movie.images) EXPECT_FALSE(image.local_colours);
    // Four colours fit the shared table, so no image needs reducing.
    EXPECT_EQ(quantised, 0u);
}

// Delays are in hundredths of a second, rounded on the running total: 0, 33, 66, 100, 133 ms are
// 3.3, 6.6, 10, 13.3 hundredths, rounded 3, 7, 10, 13, giving 3, 4, 3, 3.
TEST_F(GifRecorder, DelaysFollowTheProgramClockWithRoundingCarriedOn) {
    struct Case {
        const char* what;
        std::vector<int64_t> at_ms;
        int64_t end_ms;
        std::vector<int32_t> delays;
    };
    const Case cases[] = {
        // 3.3, 6.6, 10 and 13.3 hundredths: rounded on the running total, never per image.
        {"32 ms ticks", {0, 33, 66, 100}, 133, {3, 4, 3, 3}},
        {"a frame held long", {0, 2000, 2032}, 2064, {200, 3, 3}},
        // Too short for a viewer: at least two hundredths, taken back from the next one.
        {"two frames 1 ms apart", {0, 1, 100}, 200, {2, 8, 10}},
        {"clock not at zero", {5000, 5033}, 5100, {3, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Picture> pictures;
        for (size_t i = 0; i < c.at_ms.size(); ++i)
            pictures.push_back(with_pixel(filled(8, 8, BLACK), int32_t(i), 0, WHITE));
        // movie and shown are reset because the fixture is shared by every case in the loop.
        movie = GifMovie{};
        shown = Shown{};
        record(pictures, c.at_ms, c.end_ms);
        EXPECT_EQ(delays(), c.delays);
    }
}

// Repeated frames merge into the image before: a is held from 0 to 60 ms (6 hundredths) and b from
// 60 to 150 ms (9).
TEST_F(GifRecorder, AFrameLikeTheOneBeforeAddsItsTimeToIt) {
    const Picture a = filled(8, 8, BLACK);
    const Picture b = with_pixel(a, 3, 3, CYAN);
    record({a, a, b, b, b}, {0, 30, 60, 90, 120}, 150);
    ASSERT_EQ(movie.images.size(), 2u);
    EXPECT_EQ(delays(), (std::vector<int32_t>{6, 9}));
}

// The movie takes the largest screen: the first image stays 6 x 4 inside an 8 x 6 movie and the
// second covers it whole.
TEST_F(GifRecorder, ALargerScreenIsWrittenWholeOnTheLargestScreen) {
    // Text screen first, then graphics: the screen grows from 640 x 400 to 640 x 480 in the
    // real program; here from 6 x 4 to 8 x 6.
    const Picture text = with_pixel(filled(6, 4, BLACK), 1, 1, WHITE);
    const Picture graphics = with_pixel(filled(8, 6, BLACK), 7, 5, YELLOW);
    record({text, graphics}, {0, 50}, 100);
    EXPECT_EQ(movie.width, 8);
    EXPECT_EQ(movie.height, 6);
    ASSERT_EQ(movie.images.size(), 2u);
    EXPECT_EQ(movie.images[0].width, 6);
    EXPECT_EQ(movie.images[0].height, 4);
    EXPECT_EQ(movie.images[1].width, 8);
    EXPECT_EQ(movie.images[1].height, 6);
    EXPECT_EQ(shown.pictures[1], graphics.pixels);
}

// 0x010203 and 0xFEDCBA are not in the shared table, so the second image carries its own table and
// still shows exactly.
TEST_F(GifRecorder, ColoursOutsideTheSharedTableGetATableOfTheImagesOwn) {
    const Picture a = filled(16, 16, BLACK);
    const Picture b = with_pixel(with_pixel(a, 2, 2, 0x010203), 5, 5, 0xFEDCBA);
    record({a, b}, {0, 40}, 80);
    ASSERT_EQ(movie.images.size(), 2u);
    EXPECT_FALSE(movie.images[0].local_colours);
    EXPECT_TRUE(movie.images[1].local_colours);
    EXPECT_EQ(shown.pictures[1], b.pixels);
    EXPECT_EQ(quantised, 0u);
}

// 16411 is odd, so i * 16411 taken to 24 bits gives 1024 distinct colours, too many for one
// 256-entry table: exactly one image is reduced.
TEST_F(GifRecorder, OverTwoHundredFiftySixColoursAreReducedAndCounted) {
    const Picture a = filled(32, 32, BLACK);
    Picture b = a;
    for (int32_t i = 0; i < 32 * 32; ++i) b.pixels[size_t(i)] = uint32_t(i * 16411) & 0xFFFFFF;
    record({a, b}, {0, 40}, 80);
    EXPECT_EQ(quantised, 1u);
    ASSERT_EQ(shown.pictures.size(), 2u);
    // Near, not exact: every channel within a quantiser's cell.
    int worst = 0;
    for (size_t i = 0; i < b.pixels.size(); ++i) {
        for (int shift : {16, 8, 0}) {
            const int want = int(b.pixels[i] >> shift & 0xFF);
            const int got = int(shown.pictures[1][i] >> shift & 0xFF);
            worst = std::max(worst, std::abs(want - got));
        }
    }
    EXPECT_LE(worst, 64);
}

// While the writer is open only a hidden temporary name, starting with '.', exists; close gives it
// its final name.
TEST_F(GifRecorder, TheFileAppearsOnlyWhenComplete) {
    GifWriter writer;
    std::string problem;
    ASSERT_TRUE(open_gif_writer(&writer, path, &problem)) << problem;
    const Picture a = filled(8, 8, BLACK);
    const Picture b = with_pixel(a, 1, 1, WHITE);
    add_gif_frame(&writer, a.pixels.data(), 8, 8, 0);
    add_gif_frame(&writer, b.pixels.data(), 8, 8, 40000);
    // Being written: only a hidden temporary file in the same folder.
    std::vector<std::string> names = files();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0], "run.gif");
    EXPECT_EQ(names[0][0], '.');
    ASSERT_TRUE(close_gif_writer(&writer, 80000)) << writer.problem;
    EXPECT_EQ(files(), std::vector<std::string>{"run.gif"});
}

// Closing with no frame fails with a reason and leaves neither the final file nor the temporary
// one.
TEST_F(GifRecorder, NoFrameLeavesNoFile) {
    GifWriter writer;
    std::string problem;
    ASSERT_TRUE(open_gif_writer(&writer, path, &problem)) << problem;
    EXPECT_FALSE(close_gif_writer(&writer, 1000));
    EXPECT_FALSE(writer.problem.empty());
    EXPECT_TRUE(files().empty());
}

// Each case must fail with a single-line reason and leave nothing behind, so only the plain file
// made below remains.
TEST_F(GifRecorder, UnwritablePlacesAreRefusedWithAReason) {
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing folder", (dir / "missing" / "run.gif").string()},
        {"a folder", dir.string()},
        {"a file as folder", (dir / "plain" / "run.gif").string()},
    };
    // The plain file must exist before the loop so the third case sees a file where a folder is
    // expected.
    std::FILE* plain = std::fopen((dir / "plain").c_str(), "w");
    ASSERT_NE(plain, nullptr);
    std::fclose(plain);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GifWriter writer;
        std::string problem;
        EXPECT_FALSE(open_gif_writer(&writer, c.path, &problem));
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(problem.find('\n'), std::string::npos);
    }
    EXPECT_EQ(files(), std::vector<std::string>{"plain"});
}

// When running as root the folder's permissions would not stop a write, so /proc/self stands in as
// the unwritable folder.
TEST_F(GifRecorder, AReadOnlyFolderIsRefused) {
    // Root writes into folders without write permission; nobody creates files in /proc/self.
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const fs::path locked = geteuid() == 0 ? fs::path("/proc/self") : dir / "locked";
    GifWriter writer;
    std::string problem;
    EXPECT_FALSE(open_gif_writer(&writer, (locked / "run.gif").string(), &problem));
    EXPECT_NE(problem.find("cannot write"), std::string::npos) << problem;
    // Write permission is restored so TearDown's remove_all can delete the folder.
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

// Frame times are 32 ms apart in microseconds; a queue of 32 holds all 20 frames, so none may be
// dropped and the pictures come back in order.
TEST_F(GifRecorder, TheRunnersQueueEncodesEveryFrameInOrder) {
    std::string problem;
    ASSERT_TRUE(start_gif_recording(path, 32, &problem)) << problem;
    std::vector<Picture> pictures;
    for (int i = 0; i < 20; ++i)
        pictures.push_back(with_pixel(filled(16, 8, BLACK), i % 16, i / 16, YELLOW));
    for (int i = 0; i < 20; ++i) {
        KeptFrame frame{pictures[size_t(i)].pixels.data(), 16, 8, 16 * 8, uint64_t(i + 1)};
        record_gif_frame(frame, int64_t(i) * 32000);
    }
    const GifRecordingResult r = finish_gif_recording(20 * 32000);
    ASSERT_TRUE(r.ok) << r.problem;
    EXPECT_EQ(r.images, 20u);
    EXPECT_EQ(r.dropped, 0u);
    ASSERT_TRUE(read_gif_movie(path.c_str(), &movie, &problem, keep_picture, &shown)) << problem;
    ASSERT_EQ(shown.pictures.size(), 20u);
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(shown.pictures[i], pictures[i].pixels);
}

// With a queue of one, frames are dropped, but each frame contains the ones before, so the last
// image still shows every pixel; waiting for the encoder before frame 100 keeps the last frame
// from being dropped.
TEST_F(GifRecorder, FramesDroppedFromAFullQueueShowInTheImageAfterThem) {
    std::string problem;
    ASSERT_TRUE(start_gif_recording(path, 1, &problem)) << problem;
    // Each frame adds a pixel to the one before, so each later image holds the earlier ones.
    Picture p = filled(16, 16, BLACK);
    for (int i = 0; i < 100; ++i) {
        p = with_pixel(p, i % 16, i / 16, WHITE);
        KeptFrame frame{p.pixels.data(), 16, 16, 16 * 16, uint64_t(i + 1)};
        if (i == 99) wait_for_gif_encoder();  // as the runner does before its last frames
        record_gif_frame(frame, int64_t(i) * 32000);
    }
    const GifRecordingResult r = finish_gif_recording(100 * 32000);
    ASSERT_TRUE(r.ok) << r.problem;
    EXPECT_EQ(r.images + r.dropped, 100u);
    ASSERT_TRUE(read_gif_movie(path.c_str(), &movie, &problem)) << problem;
    EXPECT_EQ(movie.images.size(), r.images);
    EXPECT_EQ(movie.picture, p.pixels);
}

// The first recording is started but never finished; starting the second must remove its leftover,
// leaving only run.gif.
TEST_F(GifRecorder, ARecordingNeverFinishedIsRemovedByTheNextOne) {
    std::string problem;
    const std::string first = (dir / "first.gif").string();
    ASSERT_TRUE(start_gif_recording(first, 4, &problem)) << problem;
    Picture p = filled(8, 8, BLACK);
    KeptFrame frame{p.pixels.data(), 8, 8, 64, 1};
    record_gif_frame(frame, 0);
    wait_for_gif_encoder();
    ASSERT_TRUE(start_gif_recording(path, 4, &problem)) << problem;
    record_gif_frame(frame, 0);
    const GifRecordingResult r = finish_gif_recording(50000);
    ASSERT_TRUE(r.ok) << r.problem;
    EXPECT_EQ(files(), std::vector<std::string>{"run.gif"});
}

}  // namespace
