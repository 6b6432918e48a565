// Validating a typed field against its target's type and storing the value.
#include "input/field_validation.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "values/rt_string.h"

uint32_t input_types[INPUT_TARGET_CAPACITY + 1];
void* input_targets[INPUT_TARGET_CAPACITY + 1];

namespace {

// Integer values are stored as their low bytes, least significant first.
static_assert(std::endian::native == std::endian::little);

constexpr int32_t SINGLE_BITS = 32;
constexpr int32_t DOUBLE_BITS = 64;
constexpr int32_t EXTENDED_BITS = 256;
constexpr int32_t LONG_INTEGER_BITS = 64;
constexpr int32_t RADIX_PREFIX_LENGTH = 2;

constexpr char INT64_MAX_DIGITS[] = "9223372036854775807";
constexpr char INT64_MIN_DIGITS[] = "9223372036854775808";  // after a minus sign
constexpr char UINT64_MAX_DIGITS[] = "18446744073709551615";

enum class TargetKind { STRING, SMALL_INTEGER, LONG_INTEGER, FLOAT, NONE };

TargetKind kind_of(uint32_t type) {
    const uint32_t size = type & TYPE_SIZE_MASK;
    if (type & TYPE_STRING) return TargetKind::STRING;
    if (type & TYPE_FLOAT) {
        if (size == SINGLE_BITS || size == DOUBLE_BITS || size == EXTENDED_BITS)
            return TargetKind::FLOAT;
        return TargetKind::NONE;
    }
    if (size <= 32) return TargetKind::SMALL_INTEGER;
    if (size == LONG_INTEGER_BITS) return TargetKind::LONG_INTEGER;
    return TargetKind::NONE;
}

bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

void store_integer_bytes(uint32_t type, void* target, uint64_t value) {
    int32_t bytes = input_value_bytes(type);
    if (bytes > 0) std::memcpy(target, &value, static_cast<size_t>(bytes));
}

// The number of digits of value in the given base (shift 4: hexadecimal, 3: octal).
int32_t digits_in_base(uint64_t value, int shift) {
    int32_t n = 1;
    while (value >>= shift) ++n;
    return n;
}

// A decimal integer field: an optional "-" (signed targets only; alone it means 0), then
// digits without a leading zero unless the number is the single digit 0. Returns the position
// of the first digit and the digit count, or false when the text is not of that form.
bool scan_decimal_integer(const uint8_t* text, int32_t length, bool is_signed, bool* negative,
                          int32_t* first, int32_t* count) {
    int32_t p = 0;
    *negative = false;
    if (is_signed && p < length && text[p] == '-') {
        *negative = true;
        ++p;
    }
    *first = p;
    *count = length - p;
    if (*count == 0) return true;
    if (text[p] == '0' && *count > 1) return false;
    for (int32_t i = p; i < length; ++i) {
        if (!is_digit(text[i])) return false;
    }
    return true;
}

bool store_small_integer(const uint8_t* text, int32_t length, uint32_t type, void* target) {
    const int32_t size = static_cast<int32_t>(type & TYPE_SIZE_MASK);
    const int64_t max = static_cast<int64_t>((uint64_t{1} << size) - 1);
    if (length == 0) {
        store_integer_bytes(type, target, 0);
        return true;
    }
    RadixLiteral literal = parse_radix_literal(text, length);
    if (literal.kind != RADIX_NONE) {
        const int shift = literal.kind == RADIX_HEX ? 4 : 3;
        const int32_t digits = length > RADIX_PREFIX_LENGTH ? length - RADIX_PREFIX_LENGTH : 0;
        if (literal.value > static_cast<uint64_t>(max)) return false;
        if (digits > digits_in_base(static_cast<uint64_t>(max), shift)) return false;
        store_integer_bytes(type, target, literal.value);
        return true;
    }
    const bool is_signed = !(type & TYPE_UNSIGNED);
    bool negative;
    int32_t first, count;
    if (!scan_decimal_integer(text, length, is_signed, &negative, &first, &count)) return false;
    const int64_t limit = !is_signed ? max : negative ? (max + 1) / 2 : (max - 1) / 2;
    int64_t value = 0;
    for (int32_t i = first; i < length; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) return false;  // also keeps the sum far from overflowing
    }
    store_integer_bytes(type, target, static_cast<uint64_t>(negative ? -value : value));
    return true;
}

// Equal-length digit strings compare digit by digit from the left.
bool digits_not_above(const uint8_t* digits, const char* limit, int32_t count) {
    return std::memcmp(digits, limit, static_cast<size_t>(count)) <= 0;
}

bool store_long_integer(const uint8_t* text, int32_t length, uint32_t type, void* target) {
    if (length == 0) {
        store_integer_bytes(type, target, 0);
        return true;
    }
    RadixLiteral literal = parse_radix_literal(text, length);
    if (literal.kind != RADIX_NONE) {
        store_integer_bytes(type, target, literal.value);
        return true;
    }
    const bool is_signed = !(type & TYPE_UNSIGNED);
    bool negative;
    int32_t first, count;
    if (!scan_decimal_integer(text, length, is_signed, &negative, &first, &count)) return false;
    const uint8_t* digits = text + first;
    if (is_signed) {
        if (count > 19) return false;
        if (count == 19 &&
            !digits_not_above(digits, negative ? INT64_MIN_DIGITS : INT64_MAX_DIGITS, 19))
            return false;
    } else {
        if (count > 20) return false;
        if (count == 20 && !digits_not_above(digits, UINT64_MAX_DIGITS, 20)) return false;
    }
    // The checks above keep the magnitude within 64 bits (2^63 at most for a negative value).
    uint64_t magnitude = 0;
    for (int32_t i = 0; i < count; ++i) magnitude = magnitude * 10 + (digits[i] - '0');
    store_integer_bytes(type, target, negative ? 0 - magnitude : magnitude);
    return true;
}

void store_float_value(uint32_t size, void* target, long double value) {
    if (size == SINGLE_BITS) {
        float f = static_cast<float>(value);
        std::memcpy(target, &f, sizeof f);
    } else if (size == DOUBLE_BITS) {
        double d = static_cast<double>(value);
        std::memcpy(target, &d, sizeof d);
    } else {
        std::memcpy(target, &value, EXTENDED_VALUE_BYTES);
    }
}

// Floating-point targets. A D or d exponent letter becomes E in the field text itself once the
// scan has reached it (read-only texts are left as they are).
bool store_float(RtString* field, uint32_t type, void* target) {
    const uint8_t* text = field->data;
    const int32_t length = field->length;
    const uint32_t size = type & TYPE_SIZE_MASK;
    std::memset(target, 0, static_cast<size_t>(input_value_bytes(type)));
    if (length == 0) return true;
    RadixLiteral literal = parse_radix_literal(text, length);
    if (literal.kind != RADIX_NONE) {
        // Exact in extended precision, so the value is rounded only once, to the target.
        store_float_value(size, target, static_cast<long double>(literal.value));
        return true;
    }
    NumberShape shape;
    const bool well_formed = scan_number_syntax(text, length, size != SINGLE_BITS, &shape);
    if (shape.exponent_letter >= 0 && !field->is_read_only &&
        (text[shape.exponent_letter] | 0x20) == 'd') {
        field->data[shape.exponent_letter] = 'E';
    }
    if (!well_formed) return false;
    if (size != EXTENDED_BITS && !check_number_range(shape, size == DOUBLE_BITS)) return false;

    // The C conversions read E exponents only, and need a terminated text.
    std::string number(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    if (shape.exponent_letter >= 0) number[static_cast<size_t>(shape.exponent_letter)] = 'E';
    // The range check compares only the leading digits of the largest value, so a few texts
    // just above it (3.4028239E38 for a single) pass it and would round to infinity: those
    // are out of range too.
    if (size == SINGLE_BITS) {
        float f = std::strtof(number.c_str(), nullptr);
        if (std::isinf(f)) return false;
        std::memcpy(target, &f, sizeof f);
    } else {
        double d = std::strtod(number.c_str(), nullptr);
        if (size == DOUBLE_BITS && std::isinf(d)) return false;
        store_float_value(size, target, d);
    }
    return true;
}

bool store_string(RtString* field, RtString* target) {
    if (target->is_fixed && target->length < field->length) return false;
    string_assign(target, field);
    return true;
}

}  // namespace

int32_t input_value_bytes(uint32_t type) {
    const uint32_t size = type & TYPE_SIZE_MASK;
    switch (kind_of(type)) {
        case TargetKind::FLOAT:
            return size == EXTENDED_BITS ? EXTENDED_VALUE_BYTES : static_cast<int32_t>(size / 8);
        case TargetKind::SMALL_INTEGER:
        case TargetKind::LONG_INTEGER:
            return (type & TYPE_NO_BYTES) ? 0 : static_cast<int32_t>(size / 8);
        default:
            return 0;
    }
}

int32_t input_cleared_bytes(uint32_t type) {
    if (type & (TYPE_STRING | TYPE_NO_BYTES)) return 0;
    const uint32_t size = type & TYPE_SIZE_MASK;
    if ((type & TYPE_FLOAT) && size == EXTENDED_BITS) return EXTENDED_VALUE_BYTES;
    return static_cast<int32_t>(size / 8);
}

bool store_field_value(RtString* field, uint32_t type, void* target) {
    const uint8_t* text = field->data;
    const int32_t length = field->length;
    switch (kind_of(type)) {
        case TargetKind::STRING:
            return store_string(field, static_cast<RtString*>(target));
        case TargetKind::SMALL_INTEGER:
            return store_small_integer(text, length, type, target);
        case TargetKind::LONG_INTEGER:
            return store_long_integer(text, length, type, target);
        case TargetKind::FLOAT:
            return store_float(field, type, target);
        case TargetKind::NONE:
            break;
    }
    return true;  // a type that takes no value accepts anything
}

bool store_input_field(RtString* field, int32_t target) {
    if (target < 1 || target > INPUT_TARGET_CAPACITY) return false;
    return store_field_value(field, input_types[target], input_targets[target]);
}
