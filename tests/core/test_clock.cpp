#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "core/clock.h"
#include "core/errors.h"
#include "platform/time.h"
#include "support/message_boxes.h"

namespace {

class Delay : public ::testing::Test {
protected:
    void SetUp() override {
        use_scripted_boxes();
        pending_error = 0;
        event_pending = 0;
    }
};

TEST_F(Delay, OutOfRangeDelaysRaiseIllegalFunctionCallWithoutSleeping) {
    for (double s : {-1.0, 3000000.0, 2147483.648, -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity()}) {
        pending_error = 0;
        int64_t t0 = clock_ms();
        delay_seconds(s);
        EXPECT_EQ(pending_error.load(), 5) << s;
        EXPECT_LT(clock_ms() - t0, 5) << s;
    }
}

TEST_F(Delay, NanZeroAndPendingErrorsReturnAtOnce) {
    int64_t t0 = clock_ms();
    delay_seconds(std::numeric_limits<double>::quiet_NaN());
    delay_seconds(0);
    EXPECT_EQ(pending_error.load(), 0);
    pending_error = 53;
    delay_seconds(1.0);
    EXPECT_EQ(pending_error.load(), 53);
    EXPECT_LT(clock_ms() - t0, 5);
}

TEST_F(Delay, ShortAndSlicedDelaysLastAtLeastTheirTime) {
    // A remainder that truncates to 0 sleeps 1 ms; only a millisecond tick between the
    // delay's own first readings (which already passes the 0.4 ms) lets it return at once.
    // Starting right after a tick makes that rare, and an early return must show such a tick.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int64_t tick = clock_ms();
        while (clock_ms() == tick) {
        }
        int64_t c0 = clock_ms();
        int64_t t0 = monotonic_us();
        delay_seconds(0.0004);
        int64_t tiny = monotonic_us() - t0;
        EXPECT_TRUE(tiny >= 1000 || clock_ms() > c0) << "returned after " << tiny << " us";
        EXPECT_LT(tiny, 50000);
    }
    int64_t t0 = monotonic_us();
    delay_seconds(0.05);
    int64_t slice = monotonic_us() - t0;
    EXPECT_GE(slice, 49000);  // the millisecond clock may start up to 1 ms late
    EXPECT_LT(slice, 250000);
}

TEST_F(Delay, ALongDelayRunsCheckpointsThatReportErrors) {
    std::thread other([] {
        sleep_ms(30);
        raise_error(5);
    });
    delay_seconds(0.15);
    other.join();
    ASSERT_EQ(scripted_boxes().shown.size(), 1u);
    EXPECT_EQ(scripted_boxes().shown[0].text,
              "Line: 0 (in main module)\nIllegal function call\nContinue?");
    EXPECT_EQ(pending_error.load(), 0);
}

TEST(Clock, TimeOfDayWrapsAtMidnight) {
    int32_t saved_start = clock_ms_at_start, saved_day = day_ms_at_start;
    clock_ms_at_start = static_cast<int32_t>(clock_ms());
    day_ms_at_start = 86400000 - 1;
    uint32_t tod = time_of_day_ms();
    EXPECT_TRUE(tod == 86399999u || tod < 1000u) << tod;
    clock_ms_at_start = saved_start;
    day_ms_at_start = saved_day;
}

}  // namespace
