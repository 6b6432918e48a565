/*
 * Checks the long double to int32 conversions: truncation, rounding with ties to even (also after
 * narrowing to float), rounding halves away from zero, and a saturating add. Each test walks a
 * table of inputs and expected results, and streams the failing input with the assertion. Across
 * the tables, NaN gives INT32_MIN and values beyond the int32 range clamp to its nearest end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "screen/checked_convert.h"

namespace {

constexpr long double NAN_VALUE = std::numeric_limits<long double>::quiet_NaN();
constexpr long double INF = std::numeric_limits<long double>::infinity();

struct Case {
    long double value;
    int32_t expected;
};

// The fraction is dropped toward zero, so 2147483647.9 stays INT32_MAX and -2147483646.9 gives
// -2147483646; NaN of either sign gives INT32_MIN.
TEST(CheckedConvert, OutOfRangeAndNaNHaveDefinedResults) {
    const Case cases[] = {
        {NAN_VALUE, INT32_MIN},
        {-NAN_VALUE, INT32_MIN},
        {INF, INT32_MAX},
        {-INF, INT32_MIN},
        {1e300L, INT32_MAX},
        {-1e300L, INT32_MIN},
        {1e4000L, INT32_MAX},
        {2147483647.9L, INT32_MAX},
        {2147483648.0L, INT32_MAX},
        {-2147483648.0L, INT32_MIN},
        {-2147483649.5L, INT32_MIN},
        {-2147483646.9L, -2147483646},
        {0.999L, 0},
        {-0.999L, 0},
        {12345.75L, 12345},
    };
    for (const Case& c : cases) EXPECT_EQ(checked_to_int32(c.value), c.expected) << double(c.value);
}

// Exact halves go to the even neighbour (2.5 to 2, 319.5 to 320), while anything past the half
// rounds outward, as 2.5000000001 does to 3.
TEST(CheckedConvert, RoundingTiesGoToEven) {
    const Case cases[] = {
        {0.5L, 0},
        {1.5L, 2},
        {2.5L, 2},
        {-0.5L, 0},
        {-1.5L, -2},
        {-2.5L, -2},
        {319.5L, 320},
        {239.5L, 240},
        {318.5L, 318},
        {0.49999999L, 0},
        {2.5000000001L, 3},
        {1e9L + 0.5L, 1000000000},
        {1e9L + 1.5L, 1000000002},
        {0x1p61L + 0.5L, INT32_MAX},
        {0x1p62L, INT32_MAX},
        {-0x1p63L, INT32_MIN},
        {3e9L, INT32_MAX},
        {NAN_VALUE, INT32_MIN},
        {-INF, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(round_even_to_int32(c.value), c.expected) << double(c.value);
    }
    // The float rule narrows first: 4194304.51 becomes the tie 4194304.5.
    EXPECT_EQ(round_float_even_to_int32(float(4194304.51L)), 4194304);
    // The long double rule sees 4194304.51, which is above the tie, and rounds up.
    EXPECT_EQ(round_even_to_int32(4194304.51L), 4194305);
    EXPECT_EQ(round_float_even_to_int32(std::nanf("")), INT32_MIN);
    EXPECT_EQ(round_float_even_to_int32(3.0e38f), INT32_MAX);
}

// Halves move away from zero, so -2.5 gives -3, while truncation drops the fraction toward zero
// for either sign.
TEST(CheckedConvert, HalvesAwayFromZeroAndTruncation) {
    const Case away[] = {{0.5L, 1},
                         {-0.5L, -1},
                         {1.49L, 1},
                         {-2.5L, -3},
                         {2.5L, 3},
                         {0.0L, 0},
                         {NAN_VALUE, INT32_MIN},
                         {1e20L, INT32_MAX}};
    for (const Case& c : away) {
        EXPECT_EQ(round_half_away_to_int32(c.value), c.expected) << double(c.value);
    }
    EXPECT_EQ(truncate_to_int32(-7.9L), -7);
    EXPECT_EQ(truncate_to_int32(7.9L), 7);
    EXPECT_EQ(truncate_to_int32(-INF), INT32_MIN);
}

// Sums clamp instead of wrapping; INT32_MIN plus INT32_MAX fits and gives -1.
TEST(CheckedConvert, SaturatingSum) {
    EXPECT_EQ(add_saturated(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(add_saturated(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(add_saturated(INT32_MIN, INT32_MAX), -1);
    EXPECT_EQ(add_saturated(300, -20), 280);
}

}  // namespace
