// Floating-point to integer conversions with a defined result for every input.
//
// A plain cast of a NaN, an infinity or a value outside the integer's range is undefined, so
// every conversion of a coordinate to a pixel position goes through checked_to_int32: NaN
// becomes INT32_MIN and values beyond the range saturate. Both results lie far outside any
// image (widths and heights are at most 65535), so a drawing primitive that clips its pixels
// simply draws nothing for them.
//
// The rounding helpers round in extended precision first (where NaN and infinities are
// harmless) and hand checked_to_int32 an integral value.
#pragma once

#include <cstdint>

// An integral value (or NaN, an infinity, a huge value) to 32 bits: NaN -> INT32_MIN, and a
// magnitude of 2^31 - 1 or more saturates. A value with a fraction is truncated toward zero
// after being rounded to double precision.
inline int32_t checked_to_int32(long double value) {
    // In range: through double, whose conversion is a single instruction on this machine
    // (a direct conversion from extended precision switches the x87 rounding mode twice).
    // Integers of this size are exact in double. The test is false for NaN.
    if (__builtin_fabsl(value) < 2147483647.0L) return int32_t(static_cast<double>(value));
    if (value != value) return INT32_MIN;
    return value < 0 ? INT32_MIN : INT32_MAX;
}

// The nearest integer in extended precision, ties to even (the x87 default rounding mode).
// Adding and removing 1.5 * 2^63 leaves the 64-bit mantissa no fraction bits, so the
// hardware's round-to-nearest-even does the rounding (the x87 runs with a 64-bit mantissa:
// the default here, and what start-up sets). Exact for |value| < 2^62; a larger
// value comes back within 2 of itself (still far beyond 32 bits), NaN and infinities as they
// are.
inline long double round_even(long double value) {
    constexpr long double SHIFT = 0x1.8p63L;
    return (value + SHIFT) - SHIFT;
}

// The integer part toward zero, in extended precision.
inline long double truncate_toward_zero(long double value) {
    long double rounded = round_even(value);
    if (value >= 0 && rounded > value) return rounded - 1;
    if (value < 0 && rounded < value) return rounded + 1;
    return rounded;
}

// Round to the nearest integer, ties to even.
inline int32_t round_even_to_int32(long double value) {
    return checked_to_int32(round_even(value));
}

// Round a value narrowed to single precision, ties to even.
inline int32_t round_float_even_to_int32(float value) {
    return checked_to_int32(round_even(static_cast<long double>(value)));
}

// Round half away from zero: value + 0.5 truncated, or value - 0.5 truncated when negative.
inline int32_t round_half_away_to_int32(long double value) {
    return checked_to_int32(truncate_toward_zero(value < 0 ? value - 0.5L : value + 0.5L));
}

// Truncate toward zero.
inline int32_t truncate_to_int32(long double value) {
    return checked_to_int32(truncate_toward_zero(value));
}

// Sum of two pixel positions that cannot overflow: saturates like the conversions above.
inline int32_t add_saturated(int32_t a, int32_t b) {
    int64_t sum = int64_t(a) + b;
    if (sum < INT32_MIN) return INT32_MIN;
    if (sum > INT32_MAX) return INT32_MAX;
    return int32_t(sum);
}
