/*
 * Tests the shared display words: auto_display, the frame cache flag, the forced full frame, and
 * the screen-change handshake between a geometry writer and a frame producer. A writer brackets
 * its change with begin_geometry_change and end_geometry_change. When it asks for the handshake,
 * it waits until the producer calls grant_screen_change. The words are globals, so the fixture
 * resets them before and after each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/display_words.h"
#include "platform/time.h"

namespace {

class DisplayWords : public ::testing::Test {
protected:
    void SetUp() override { reset_display_words(); }
    void TearDown() override { reset_display_words(); }
};

TEST_F(DisplayWords, StartValues) {
    auto_display = 7;
    frame_cache_valid = 1;
    force_full_frame = 1;
    screen_change_handshake = HANDSHAKE_GRANTED;
    reset_display_words();
    EXPECT_EQ(auto_display.load(), 1);
    EXPECT_EQ(frame_cache_valid.load(), 0);
    EXPECT_EQ(force_full_frame.load(), 0);
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_IDLE);
}

// A negative auto_display asks for one frame only and is used up to 0 by finish_frame_call, while
// 1 is left as it is.
TEST_F(DisplayWords, OneFrameRequestIsUsedUpAtTheEndOfAFrameCall) {
    auto_display = -1;
    finish_frame_call();
    EXPECT_EQ(auto_display.load(), 0);
    auto_display = 1;
    finish_frame_call();
    EXPECT_EQ(auto_display.load(), 1);
}

TEST_F(DisplayWords, CompletedFrameValidatesTheCacheAndEndsAForcedFrame) {
    force_full_frame = 1;
    note_frame_completed();
    EXPECT_EQ(frame_cache_valid.load(), 1);
    EXPECT_EQ(force_full_frame.load(), 0);
}

// Without the handshake, begin returns false at once and the word stays idle. Passing that false
// to end leaves it idle too.
TEST_F(DisplayWords, ChangeWithoutHandshakeOnlyClearsTheCache) {
    frame_cache_valid = 1;
    EXPECT_FALSE(begin_geometry_change(false));
    EXPECT_EQ(frame_cache_valid.load(), 0);
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_IDLE);
    end_geometry_change(false);
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_IDLE);
}

// A grant while idle changes nothing. The change counts as in progress both when requested and
// when granted.
TEST_F(DisplayWords, GrantOnlyAnswersARequest) {
    grant_screen_change();
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_IDLE);
    EXPECT_FALSE(screen_change_in_progress());
    screen_change_handshake = HANDSHAKE_REQUESTED;
    EXPECT_TRUE(screen_change_in_progress());
    grant_screen_change();
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_GRANTED);
    EXPECT_TRUE(screen_change_in_progress());
}

TEST_F(DisplayWords, WriterWaitsForTheProducersGrant) {
    frame_cache_valid = 1;
    std::atomic<bool> changed{false};
    std::thread writer([&] {
        bool taken = begin_geometry_change(true);
        changed = true;
        end_geometry_change(taken);
    });
    while (screen_change_handshake.load() != HANDSHAKE_REQUESTED) sleep_ms(0);
    sleep_ms(20);
    EXPECT_FALSE(changed.load());  // nobody granted yet
    grant_screen_change();
    writer.join();
    EXPECT_TRUE(changed.load());
    EXPECT_EQ(frame_cache_valid.load(), 0);
    EXPECT_EQ(screen_change_handshake.load(), HANDSHAKE_IDLE);
}

// A producer that reads a two-word "geometry" without a lock and a writer that changes it
// under the handshake: the producer must never see a half-made change (and ThreadSanitizer
// must see no race on the plain words).
TEST_F(DisplayWords, ProducerNeverSeesAGeometryChangeInProgress) {
    // width and height are plain words. Only the writer stores to them, and only between begin and
    // end. The producer reads them only when no change is in progress, so any mismatch it sees
    // counts as torn.
    int32_t width = 80;
    int32_t height = 80;
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::atomic<int> torn{0};
    std::thread producer([&] {
        while (!done.load()) {
            grant_screen_change();
            if (!screen_change_in_progress()) {
                if (width != height) torn.fetch_add(1);
                note_frame_completed();
                frames.fetch_add(1);
            }
            // A second grant answers a request made after the check, so the writer is not held for
            // another whole loop.
            grant_screen_change();
            finish_frame_call();
            sleep_ms(0);
        }
    });
    for (int i = 1; i <= 100; ++i) {
        bool taken = begin_geometry_change(true);
        width = 80 + i;
        // Yielding between the two stores widens the window in which width and height differ.
        sleep_ms(0);
        height = 80 + i;
        end_geometry_change(taken);
        sleep_ms(1);  // let frames be made between changes
    }
    done = true;
    producer.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(frames.load(), 0);
    EXPECT_EQ(width, 180);
}

}  // namespace
