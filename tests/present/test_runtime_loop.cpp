#include <gtest/gtest.h>

#include "core/memory.h"
#include "present/runtime_loop.h"

namespace {

TEST(BiosTicks, EighteenPointTwoTicksPerSecondInThreeBytes) {
    EXPECT_EQ(bios_ticks_of(0), 0u);
    EXPECT_EQ(bios_ticks_of(12u * 3600u * 1000u), 786240u);
    EXPECT_EQ(bios_ticks_of(86399999u), 1572479u);
    store_bios_ticks(0x123456);
    EXPECT_EQ(conventional_memory[0x46C], 0x56);
    EXPECT_EQ(conventional_memory[0x46D], 0x34);
    EXPECT_EQ(conventional_memory[0x46E], 0x12);
    EXPECT_EQ(conventional_memory[0x46F], 0);
}

}  // namespace
