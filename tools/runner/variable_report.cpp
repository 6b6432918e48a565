#include "runner/variable_report.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

std::string format_single(float value) {
    char text[64];
    // Without a format, to_chars gives the shortest text that reads back as the same value.
    const std::to_chars_result end = std::to_chars(text, text + 32, value);
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::snprintf(end.ptr, sizeof text - size_t(end.ptr - text), " (0x%08x)", bits);
    return text;
}
