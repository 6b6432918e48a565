/*
 * Tests format_single, which prints a float as its shortest decimal followed by its bit pattern in
 * hex, checking fixed cases and that the decimal reads back as the same bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "runner/variable_report.h"

namespace {

// memcpy reinterprets the bits as a float without breaking aliasing rules.
float single_of_bits(uint32_t bits) {
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(VariableReport, ShortestDecimalAndBitPattern) {
    const struct {
        uint32_t bits;
        const char* text;
    } cases[] = {
        {0x4580c000, "4120 (0x4580c000)"},        // t after 412 steps
        {0x3e99999a, "0.3 (0x3e99999a)"},         // vx at the start
        {0xc41cbfed, "-626.99884 (0xc41cbfed)"},  // x after the first step with mass 1
        {0xbc23d70a, "-0.01 (0xbc23d70a)"},       // k for mass 1
        {0x80000000, "-0 (0x80000000)"},
        {0x00000001, "1e-45 (0x00000001)"},
        {0x7f7fffff, "3.4028235e+38 (0x7f7fffff)"},
        {0x7f800000, "inf (0x7f800000)"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_single(single_of_bits(c.bits)), c.text);
}

TEST(VariableReport, TheDecimalReadsBackAsTheSameSingle) {
    // A fixed seed makes the 20000 random bit patterns the same on every run.
    std::mt19937 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t bits = random();
        const float value = single_of_bits(bits);
        // NaN is skipped: its text would not read back to the same bit pattern.
        if (std::isnan(value)) continue;
        const std::string text = format_single(value);
        const float back = std::strtof(text.c_str(), nullptr);
        uint32_t back_bits = 0;
        std::memcpy(&back_bits, &back, sizeof back_bits);
        // strtof must give back the exact bits, so the decimal is long enough, and the hex part
        // must show them too.
        ASSERT_EQ(back_bits, bits) << text;
        char pattern[16];
        std::snprintf(pattern, sizeof pattern, "(0x%08x)", bits);
        ASSERT_NE(text.find(pattern), std::string::npos) << text;
    }
}

}  // namespace
