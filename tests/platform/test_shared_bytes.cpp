#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "platform/shared_bytes.h"

namespace {

// Room around every range, so that a store outside it shows up as a changed guard byte.
constexpr size_t ARENA = 512;
constexpr uint8_t GUARD = 0xA5;

// Fills of every start alignment and of lengths around the word size and the unrolled round:
// the ragged ends, the words between them and nothing else change.
TEST(SharedBytes, FillsStoreExactlyTheRangeAtEveryAlignment) {
    const size_t counts[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100};
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t count : counts) {
            alignas(16) uint8_t got[ARENA];
            alignas(16) uint8_t want[ARENA];
            std::memset(got, GUARD, ARENA);
            std::memset(want, GUARD, ARENA);

            fill_shared(got + offset, uint8_t(0x3C), count);
            std::memset(want + offset, 0x3C, count);
            EXPECT_EQ(std::memcmp(got, want, ARENA), 0) << "bytes at " << offset << " x" << count;

            // Elements of 2 and 4 bytes, stored at their own alignment or straddling it.
            std::memset(got, GUARD, ARENA);
            std::memset(want, GUARD, ARENA);
            const uint16_t cell = 0x0720;
            fill_shared(reinterpret_cast<uint16_t*>(got + offset), cell, count);
            for (size_t i = 0; i < count; ++i) std::memcpy(want + offset + 2 * i, &cell, 2);
            EXPECT_EQ(std::memcmp(got, want, ARENA), 0) << "cells at " << offset << " x" << count;

            std::memset(got, GUARD, ARENA);
            std::memset(want, GUARD, ARENA);
            const uint32_t colour = 0xFF80C0E0u;
            fill_shared(reinterpret_cast<uint32_t*>(got + offset), colour, count);
            for (size_t i = 0; i < count; ++i) std::memcpy(want + offset + 4 * i, &colour, 4);
            EXPECT_EQ(std::memcmp(got, want, ARENA), 0) << "colours at " << offset << " x" << count;
        }
    }
}

// Moves between every pair of alignments, in both directions, overlapping or not: the result
// is memmove's, and bytes outside the target keep their values.
TEST(SharedBytes, MovesLikeMemmoveWhateverTheOverlapAndAlignment) {
    const size_t lengths[] = {0, 1, 5, 8, 13, 32, 33, 64, 100};
    for (size_t from = 0; from < 40; ++from) {
        for (size_t to = 0; to < 40; ++to) {
            for (size_t n : lengths) {
                alignas(16) uint8_t got[ARENA];
                alignas(16) uint8_t want[ARENA];
                std::iota(got, got + ARENA, uint8_t(1));
                std::memcpy(want, got, ARENA);
                move_shared_bytes(got + 60 + to, got + 60 + from, n);
                std::memmove(want + 60 + to, want + 60 + from, n);
                ASSERT_EQ(std::memcmp(got, want, ARENA), 0)
                    << n << " bytes from " << from << " to " << to;
            }
        }
    }
}

// A scroll of whole screen rows, the case the text output uses: rows move up by one.
TEST(SharedBytes, MovesScreenRowsUpByOneRow) {
    constexpr size_t ROW = 640 * 16;
    std::vector<uint8_t> screen(ROW * 30);
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i / ROW + i * 7);
    std::vector<uint8_t> want = screen;
    move_shared_bytes(screen.data(), screen.data() + ROW, ROW * 28);
    std::memmove(want.data(), want.data() + ROW, ROW * 28);
    EXPECT_EQ(screen, want);
}

}  // namespace
