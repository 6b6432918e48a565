#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "present/frame_slots.h"
#include "runner/frame_consumer.h"

namespace {

class FrameConsumer : public ::testing::Test {
protected:
    void SetUp() override { reset_frame_slots(); }
    void TearDown() override {
        free_kept_frame(&kept);
        reset_frame_slots();
    }

    // Produces one frame the way the producer does: every pixel holds the frame's number.
    static uint64_t produce(int32_t width, int32_t height) {
        const int slot = take_producer_slot();
        if (slot < 0) return 0;
        bool fresh = false;
        if (!make_room_in_slot(frame_slots[slot], width, height, &fresh)) return 0;
        const uint64_t number = frame_number(slot);
        for (int32_t i = 0; i < width * height; ++i) frame_slots[slot].pixels[i] = uint32_t(number);
        complete_slot(slot);
        return number;
    }

    static bool whole(const KeptFrame& frame) {
        for (int32_t i = 0; i < frame.width * frame.height; ++i)
            if (frame.pixels[i] != uint32_t(frame.number)) return false;
        return true;
    }

    KeptFrame kept{nullptr, 0, 0, 0, 0};
};

TEST_F(FrameConsumer, TakesReadyFramesOldestFirstAndFreesTheOneShownBefore) {
    EXPECT_FALSE(take_next_frame(&kept));
    EXPECT_EQ(kept.number, 0u);

    const uint64_t first = produce(4, 3);
    const uint64_t second = produce(2, 2);
    ASSERT_TRUE(take_next_frame(&kept));
    EXPECT_EQ(kept.number, first);
    EXPECT_EQ(kept.width, 4);
    EXPECT_EQ(kept.height, 3);
    EXPECT_TRUE(whole(kept));

    ASSERT_TRUE(take_next_frame(&kept));
    EXPECT_EQ(kept.number, second);
    EXPECT_EQ(kept.width, 2);
    EXPECT_TRUE(whole(kept));
    EXPECT_FALSE(take_next_frame(&kept)) << "nothing new is ready";
    EXPECT_EQ(kept.number, second);

    // Exactly one slot stays shown: the newest, which the next text frame builds on.
    int shown = 0, free_slots = 0;
    for (int i = 0; i < FRAME_SLOT_COUNT; ++i) {
        shown += frame_state(i) == FRAME_SHOWN;
        free_slots += frame_state(i) == FRAME_FREE;
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(free_slots, FRAME_SLOT_COUNT - 1);
    EXPECT_EQ(frame_number(find_newest_frame()), second);
}

TEST_F(FrameConsumer, TheKeptCopyOutlivesTheSlotsReuse) {
    const uint64_t first = produce(8, 8);
    ASSERT_TRUE(take_next_frame(&kept));
    // Enough frames that every slot, the one taken included, is written again.
    for (int i = 0; i < 6; ++i) {
        produce(8, 8);
        KeptFrame scratch{nullptr, 0, 0, 0, 0};
        take_next_frame(&scratch);
        free_kept_frame(&scratch);
    }
    EXPECT_EQ(kept.number, first);
    EXPECT_TRUE(whole(kept));
}

// The producer runs at full speed on its own thread while the consumer keeps up: every frame
// taken is whole, the numbers only grow, and the last frame made is the last one taken.
TEST_F(FrameConsumer, KeepsUpWithAProducerOnAnotherThread) {
    constexpr int FRAMES = 400;
    std::atomic<bool> done{false};
    std::atomic<uint64_t> last_made{0};
    std::thread producer([&] {
        for (int i = 0; i < FRAMES; ++i) {
            const uint64_t number = produce(16, 8 + i % 5);
            if (number != 0) last_made = number;
            std::this_thread::yield();
        }
        done = true;
    });
    std::vector<uint64_t> taken;
    bool all_whole = true;
    for (;;) {
        const bool finished = done.load();
        while (take_next_frame(&kept)) {
            taken.push_back(kept.number);
            all_whole = all_whole && whole(kept);
        }
        if (finished) break;
    }
    producer.join();

    EXPECT_TRUE(all_whole);
    ASSERT_FALSE(taken.empty());
    for (size_t i = 1; i < taken.size(); ++i) ASSERT_LT(taken[i - 1], taken[i]);
    EXPECT_EQ(taken.back(), last_made.load());
}

}  // namespace
