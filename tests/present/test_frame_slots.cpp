/*
 * Exercises the shared frame slots through which a producer hands frames to a renderer. Each
 * slot's atomic status packs a state and a 64-bit frame number. The producer takes a slot with
 * take_producer_slot, fills it, then calls complete_slot or skip_slot, and the renderer picks one
 * with choose_render_slot. The fixture resets the slots and counters before and after each test.
 * The last test runs both sides on two threads and checks that a shown frame is never half
 * written.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "present/frame_slots.h"

namespace {

class FrameSlots : public ::testing::Test {
protected:
    void SetUp() override { reset_frame_slots(); }
    void TearDown() override { reset_frame_slots(); }
    // Stores a packed status directly, bypassing the slot functions, so a test can lay out any mix
    // of states and numbers before calling the code under test.
    static void set(int slot, int32_t state, uint64_t number) {
        frame_slots[slot].status.store(make_slot_status(state, number));
    }
};

TEST_F(FrameSlots, ProducerPrefersTheHighestFreeSlotThenTheOldestReadyOne) {
    set(0, FRAME_FREE, 0);
    set(1, FRAME_READY, 4);
    set(2, FRAME_FREE, 0);
    next_frame_number = 9;
    // Two slots are free and the higher index, 2, wins; the ready slot 1 is left alone while a
    // free one exists. The taken slot is stamped with next_frame_number 9, which then advances to
    // 10.
    EXPECT_EQ(take_producer_slot(), 2);
    EXPECT_EQ(frame_state(2), FRAME_WRITING);
    EXPECT_EQ(frame_number(2), 9u);
    EXPECT_EQ(next_frame_number.load(), 10u);

    set(0, FRAME_READY, 7);
    set(1, FRAME_READY, 5);
    set(2, FRAME_SHOWN, 6);
    // With no free slot, the older of the ready frames 7 and 5 is reclaimed, so slot 1 is taken;
    // the shown slot 2 is not.
    EXPECT_EQ(take_producer_slot(), 1);

    set(0, FRAME_SHOWN, 7);
    set(1, FRAME_WRITING, 8);
    set(2, FRAME_WRITING, 9);
    // Only shown and writing slots are left, so -1 is returned and the producer has to wait.
    EXPECT_EQ(take_producer_slot(), -1);
}

TEST_F(FrameSlots, RendererShowsTheNewestReadyFrameAndFreesOlderOnes) {
    set(0, FRAME_SHOWN, 3);
    set(1, FRAME_READY, 5);
    set(2, FRAME_READY, 4);
    bool is_new = false;
    // Frame 5 is newer than frame 4, so slot 1 becomes shown, and both the previously shown slot 0
    // and the older ready slot 2 are freed.
    EXPECT_EQ(choose_render_slot(&is_new), 1);
    EXPECT_TRUE(is_new);
    EXPECT_EQ(frame_state(0), FRAME_FREE);
    EXPECT_EQ(frame_state(1), FRAME_SHOWN);
    EXPECT_EQ(frame_state(2), FRAME_FREE);

    // With no newer ready frame, the same shown slot comes back and is_new is false, which lets a
    // caller skip redrawing.
    EXPECT_EQ(choose_render_slot(&is_new), 1);
    EXPECT_FALSE(is_new);

    set(1, FRAME_FREE, 5);
    EXPECT_EQ(choose_render_slot(&is_new), -1);
}

TEST_F(FrameSlots, SkippedSlotIsFreedAndItsNumberCounts) {
    next_frame_number = 20;
    int slot = take_producer_slot();
    // Skipping frees the slot without making it ready, yet latest_frame_number still reaches its
    // number 20, so the tick counts while no frame is found.
    skip_slot(slot);
    EXPECT_EQ(frame_state(slot), FRAME_FREE);
    EXPECT_EQ(latest_frame_number.load(), 20u);
    EXPECT_EQ(find_newest_frame(), -1);

    // Ticks the runtime loop rested through count as skipped frames afterwards.
    count_skipped_frames(0);
    EXPECT_EQ(latest_frame_number.load(), 20u);
    // Three rested ticks raise latest_frame_number from 20 to 23, and next_frame_number follows
    // them, so the next slot is stamped 24.
    count_skipped_frames(3);
    EXPECT_EQ(latest_frame_number.load(), 23u);
    EXPECT_EQ(frame_number(take_producer_slot()), 24u);
}

// Frame numbers are 64-bit all the way: far beyond 2^56 and across it, the slots, the newest
// frame and latest_frame_number follow them.
TEST_F(FrameSlots, FrameNumbersKeepAll64Bits) {
    // One start lies far above 2^56 and one just below it, so frames 2^56-2 to 2^56+1 cross that
    // boundary.
    const uint64_t starts[] = {(uint64_t(1) << 60) + 5, (uint64_t(1) << 56) - 2};
    for (uint64_t start : starts) {
        reset_frame_slots();
        next_frame_number = start;
        for (int frame = 0; frame < 4; ++frame) {
            const uint64_t number = start + uint64_t(frame);
            const int slot = take_producer_slot();
            ASSERT_GE(slot, 0);
            EXPECT_EQ(frame_number(slot), number) << start << " + " << frame;
            complete_slot(slot);
            EXPECT_EQ(latest_frame_number.load(), number);
            EXPECT_EQ(find_newest_frame(), slot);
            bool is_new = false;
            EXPECT_EQ(choose_render_slot(&is_new), slot);  // the newest, older ones freed
            EXPECT_TRUE(is_new);
        }
        EXPECT_EQ(next_frame_number.load(), start + 4);
    }
}

TEST_F(FrameSlots, BuffersGrowButNeverShrink) {
    bool fresh = false;
    // An empty slot gets a new buffer for a 4x4 frame and reports it fresh; its capacity then
    // reads 64.
    ASSERT_TRUE(make_room_in_slot(frame_slots[0], 4, 4, &fresh));
    EXPECT_TRUE(fresh);
    EXPECT_EQ(frame_slots[0].capacity, 64u);
    // A smaller 2x2 frame reuses that buffer, so fresh stays false and the capacity stays 64,
    // while the width follows the new frame.
    ASSERT_TRUE(make_room_in_slot(frame_slots[0], 2, 2, &fresh));
    EXPECT_FALSE(fresh);
    EXPECT_EQ(frame_slots[0].capacity, 64u);
    EXPECT_EQ(frame_slots[0].width, 2);
}

// The producer fills every pixel of a frame with its number; the renderer, on another thread,
// must only ever see whole frames in the slot it shows, and never one being written.
TEST(FrameSlotsConcurrency, RendererNeverSeesAFrameBeingWritten) {
    reset_frame_slots();
    constexpr int WIDTH = 64;
    constexpr int HEIGHT = 16;
    constexpr uint64_t FRAMES = 4000;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> shown{0};

    std::thread producer([&] {
        // Runs at least FRAMES iterations and then continues until the renderer has shown 100
        // frames, so a slow renderer still gets frames to check.
        for (uint64_t i = 0; i < FRAMES || shown.load() < 100; ++i) {
            int slot = take_producer_slot();
            if (slot < 0) {
                std::this_thread::yield();
                continue;
            }
            bool fresh = false;
            if (!make_room_in_slot(frame_slots[slot], WIDTH, HEIGHT, &fresh)) break;
            // Every pixel gets the low 32 bits of the slot's number, so a pixel that differs from
            // the number reveals a mixed or partly written frame.
            const uint32_t mark = uint32_t(frame_number(slot));
            for (int p = 0; p < WIDTH * HEIGHT; ++p) frame_slots[slot].pixels[p] = mark;
            if (i % 5 == 4) {
                skip_slot(slot);
            } else {
                complete_slot(slot);
            }
        }
        done = true;
    });
    std::thread renderer([&] {
        while (!done.load()) {
            bool is_new = false;
            int slot = choose_render_slot(&is_new);
            if (slot < 0) continue;
            const uint32_t mark = uint32_t(frame_number(slot));
            const FrameSlot& s = frame_slots[slot];
            for (int p = 0; p < s.width * s.height; ++p) {
                if (s.pixels[p] != mark) {
                    ++torn;
                    break;
                }
            }
            // The slot must still be shown after the read; if the producer had taken it meanwhile,
            // the pixels just checked could have been overwritten.
            if (frame_state(slot) != FRAME_SHOWN) ++torn;
            ++shown;
        }
    });
    producer.join();
    renderer.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(shown.load(), 0);
    reset_frame_slots();
}

}  // namespace
