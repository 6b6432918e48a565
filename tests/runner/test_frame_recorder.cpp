/*
 * Tests the frame recorder, which writes kept frames as PNG files named by frame number and
 * reports at the end how many were written, dropped or failed. Each test starts a recorder on a
 * fresh temporary directory, offers frames through record_frame and then calls finish_recording,
 * whose counts it checks against the files that appear. The second argument to
 * start_frame_recorder bounds the waiting frames, so offering frames faster than they are encoded
 * makes some of them drops.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/png_file.h"
#include "runner/frame_consumer.h"
#include "runner/frame_recorder.h"

namespace {

class FrameRecorder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/frame_recorder_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override {
        free_kept_frame(&frame);
        // The error_code overload keeps TearDown from throwing when the directory is already gone.
        std::error_code ec;
        std::filesystem::remove_all(directory, ec);
    }

    // A frame whose pixels tell its number and position, in the slots' BGRA form with alpha.
    void make_frame(uint64_t number, int32_t width, int32_t height) {
        // Each pixel is alpha, the frame number from bit 16 and its index below, so frame 12's
        // pixel 3 is 0xFF0C0003.
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | uint32_t(number) << 16 | uint32_t(i);
        // The source only borrows the local vector; the result lives in `frame`, which TearDown
        // frees.
        KeptFrame source{pixels.data(), width, height, pixels.size(), number};
        ASSERT_TRUE(copy_kept_frame(&frame, source));
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, so names are sorted before being compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string directory;
    KeptFrame frame{nullptr, 0, 0, 0, 0};
};

TEST_F(FrameRecorder, WritesEachFrameUnderItsNumberWithItsPixels) {
    start_frame_recorder(directory.c_str(), 8);
    make_frame(3, 5, 4);
    record_frame(frame);
    make_frame(12, 7, 2);
    record_frame(frame);
    const RecordingResult result = finish_recording();
    EXPECT_EQ(result.written, 2u);
    EXPECT_EQ(result.dropped, 0u);
    EXPECT_EQ(result.failed, 0u);
    EXPECT_EQ(files(), (std::vector<std::string>{"frame_000003.png", "frame_000012.png"}));

    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(read_png_rgb((directory + "/frame_000012.png").c_str(), &pixels, &width, &height));
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 2);
    // The PNG is read back as RGB without alpha: frame 12's pixel 3 must read 0x0C0003.
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], 12u << 16 | uint32_t(i)) << "pixel " << i;
}

TEST_F(FrameRecorder, AFullQueueDropsFramesAndCountsThem) {
    // One waiting frame at most, and frames offered much faster than they are encoded.
    constexpr int OFFERED = 40;
    start_frame_recorder(directory.c_str(), 1);
    for (int i = 1; i <= OFFERED; ++i) {
        make_frame(uint64_t(i), 320, 200);
        record_frame(frame);
    }
    const RecordingResult result = finish_recording();
    // How many frames are dropped depends on encoding speed, so only the sum is fixed: every frame
    // offered is either written or dropped.
    EXPECT_EQ(result.written + result.dropped, uint64_t(OFFERED));
    EXPECT_EQ(files().size(), result.written);
    EXPECT_EQ(result.failed, 0u);
}

TEST_F(FrameRecorder, AnUnwritableDirectoryCountsFailures) {
    // Starting on a directory that does not exist succeeds; the failure is counted when the frame
    // is written.
    start_frame_recorder((directory + "/missing").c_str(), 4);
    make_frame(1, 2, 2);
    record_frame(frame);
    const RecordingResult result = finish_recording();
    EXPECT_EQ(result.failed, 1u);
    EXPECT_EQ(result.written, 0u);
}

}  // namespace
