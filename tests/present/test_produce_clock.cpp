/*
 * Tests redisplay_delay_ms, which gives the window's wait in milliseconds from the time now and
 * the time of the last produce tick. It also checks the monotonic stamp that note_produce_tick
 * records.
 */
#include <gtest/gtest.h>

#include "present/produce_clock.h"

namespace {

// When the window looks for the next frame, against when the producer made its last one.
TEST(RedisplayDelay, LooksJustAfterTheNextProduceTick) {
    struct Case {
        const char* what;
        int64_t now_us, last_tick_us;
        int32_t expected_ms;
    } cases[] = {
        {"right after a tick: the next one plus a millisecond", 1000000, 1000000, 33},
        {"half a period later", 1016000, 1000000, 17},
        {"a fraction of a millisecond rounds up", 1030500, 1000000, 3},
        {"at the tick itself: one millisecond past it", 1032000, 1000000, 1},
        {"overdue: watched for every 2 ms", 1033500, 1000000, 2},
        {"still overdue at a period and a half", 1048000, 1000000, 2},
        {"no tick for longer: the plain refresh", 1048001, 1000000, 16},
        {"no tick yet", 5000, 0, 16},
        {"a tick stamped after now (clock read races): the plain refresh", 999000, 1000000, 16},
    };
    for (const Case& c : cases) {
        // With a 16 ms refresh and a 2 ms overdue poll, the table implies a tick period of 32 ms.
        // Right after a tick, the wait is 32 + 1 = 33.
        EXPECT_EQ(redisplay_delay_ms(c.now_us, c.last_tick_us, 16, 2), c.expected_ms) << c.what;
    }
}

TEST(RedisplayDelay, NeverBelowOneMillisecond) {
    // Even zero refresh and poll values give 1 ms, never a wait of 0.
    EXPECT_EQ(redisplay_delay_ms(5000, 0, 0, 0), 1);
    EXPECT_EQ(redisplay_delay_ms(1040000, 1000000, 16, 0), 1);
}

TEST(RedisplayDelay, TicksAreNotedInMonotonicTime) {
    note_produce_tick();
    const int64_t first = last_produce_tick_us();
    EXPECT_GT(first, 0);
    note_produce_tick();
    EXPECT_GE(last_produce_tick_us(), first);
}

}  // namespace
