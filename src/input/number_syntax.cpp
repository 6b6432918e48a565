// The syntax of typed numbers: &H / &O literals and decimal floating-point fields, with the
// range and precision limits that keep a typed value inside single or double precision.
#include <cstdint>

#include "input/field_validation.h"

namespace {

// Exponents are saturated here: far beyond every limit that is compared, yet small enough
// that adding a digit count of any field cannot overflow.
constexpr int64_t EXPONENT_CAP = 1000000000000000;  // 10^15

constexpr int32_t HEX_MAX_LENGTH = 18;    // "&H" and 16 digits
constexpr int32_t OCTAL_MAX_LENGTH = 24;  // "&O" and 22 digits, the first at most 1

bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

bool is_exponent_letter(uint8_t c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

int32_t hex_digit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void add_significant(NumberShape* shape, uint8_t c) {
    if (shape->significant_count < static_cast<int32_t>(sizeof shape->significant))
        shape->significant[shape->significant_count] = static_cast<char>(c);
    if (shape->significant_count < INT32_MAX) shape->significant_count += 1;
}

// Compares the first digits of the significant digits with a limit's digits (fewer when there
// are fewer significant digits): the sign of the first difference, 0 when they agree.
int compare_significant(const NumberShape& shape, const char* limit, int32_t limit_digits) {
    int32_t n = shape.significant_count < limit_digits ? shape.significant_count : limit_digits;
    for (int32_t i = 0; i < n; ++i) {
        if (shape.significant[i] != limit[i]) return shape.significant[i] < limit[i] ? -1 : 1;
    }
    return 0;
}

// The exponent after its letter at text[p]: optional sign, then digits without a leading zero
// unless the exponent is the single digit 0; the field may end after the letter or the sign.
bool scan_exponent(const uint8_t* text, int32_t length, int32_t p, NumberShape* shape) {
    ++p;
    if (p == length) return true;
    bool negative = false;
    if (text[p] == '-' || text[p] == '+') {
        negative = text[p] == '-';
        ++p;
        if (p == length) return true;
    }
    if (text[p] == '0') return p + 1 == length;
    int64_t value = 0;
    for (; p < length; ++p) {
        if (!is_digit(text[p])) return false;
        value = value * 10 + (text[p] - '0');
        if (value > EXPONENT_CAP) value = EXPONENT_CAP;
    }
    shape->exponent = negative ? -value : value;
    return true;
}

struct RangeLimits {
    int64_t leading_zeros;  // Z must stay below this
    int64_t high_m;         // m above this is invalid; at it the digits decide
    const char* high_digits;
    int32_t high_digit_count;
    int64_t precision;  // digits a number with a fraction may have
    int64_t low_m;      // m below this is invalid; at it the digits decide
    const char* low_digits;
};

constexpr RangeLimits SINGLE_LIMITS{44, 39, "3402823", 7, 8, -44, "1401298"};
constexpr RangeLimits DOUBLE_LIMITS{323, 309, "17976931", 8, 16, -323, "4940656"};
constexpr int32_t LOW_DIGIT_COUNT = 7;

}  // namespace

RadixLiteral parse_radix_literal(const uint8_t* text, int32_t length) {
    RadixLiteral none{RADIX_NONE, 0};
    if (length <= 0) return {RADIX_HEX, 0};
    if (text[0] != '&') return none;
    if (length == 1) return {RADIX_HEX, 0};
    int32_t kind;
    switch (text[1]) {
        case 'H':
        case 'h':
            kind = RADIX_HEX;
            break;
        case 'O':
        case 'o':
            kind = RADIX_OCTAL;
            break;
        default:
            return none;
    }
    uint64_t value = 0;
    if (kind == RADIX_HEX) {
        if (length > HEX_MAX_LENGTH) return none;
        for (int32_t i = 2; i < length; ++i) {
            int32_t d = hex_digit(text[i]);
            if (d < 0) return none;
            value = (value << 4) + static_cast<uint64_t>(d);
        }
    } else {
        if (length > OCTAL_MAX_LENGTH) return none;
        // 22 octal digits hold 66 bits: the first may only be 0 or 1.
        if (length == OCTAL_MAX_LENGTH && text[2] != '0' && text[2] != '1') return none;
        for (int32_t i = 2; i < length; ++i) {
            if (text[i] < '0' || text[i] > '7') return none;
            value = (value << 3) + static_cast<uint64_t>(text[i] - '0');
        }
    }
    return {kind, value};
}

bool scan_number_syntax(const uint8_t* text, int32_t length, bool allow_d, NumberShape* shape) {
    *shape = NumberShape{};
    shape->exponent_letter = -1;
    int32_t p = 0;
    if (p < length && text[p] == '-') ++p;
    if (p >= length) return true;  // empty or "-" alone: 0

    bool fraction = false;
    if (text[p] == '0') {
        // A leading zero stands alone or starts a fraction.
        ++p;
        if (p == length) return true;
        if (text[p] != '.') return false;
        fraction = true;
    } else {
        for (; p < length; ++p) {
            uint8_t c = text[p];
            if (is_digit(c)) {
                shape->integer_digits += 1;
                add_significant(shape, c);
            } else if (c == '.') {
                fraction = true;
                break;
            } else if (is_exponent_letter(c)) {
                if (shape->integer_digits == 0) return false;
                break;
            } else {
                return false;
            }
        }
        if (p == length) return true;
    }

    if (fraction) {
        ++p;  // past the point
        const int32_t first = p;
        bool only_zeros = true;
        for (; p < length; ++p) {
            uint8_t c = text[p];
            if (is_digit(c)) {
                shape->fraction_digits += 1;
                if (c != '0') only_zeros = false;
                if (only_zeros) shape->leading_zeros += 1;
                if (shape->significant_count > 0 || c != '0') add_significant(shape, c);
            } else if (is_exponent_letter(c)) {
                if (shape->significant_count == 0 || p == first) return false;
                break;
            } else {
                return false;
            }
        }
        if (p == length) return true;
    }

    // text[p] is an exponent letter.
    if (!allow_d && (text[p] == 'D' || text[p] == 'd')) return false;
    shape->exponent_letter = p;
    return scan_exponent(text, length, p, shape);
}

bool check_number_range(const NumberShape& shape, bool double_precision) {
    const RangeLimits& limits = double_precision ? DOUBLE_LIMITS : SINGLE_LIMITS;
    const int64_t integer_digits = shape.integer_digits;
    int64_t fraction_digits = shape.fraction_digits;
    int64_t leading_zeros = shape.leading_zeros;
    if (leading_zeros == 1 && fraction_digits == 1) {
        // A fraction that is a single 0 counts as no fraction.
        leading_zeros = 0;
        fraction_digits = 0;
    }
    if (leading_zeros >= limits.leading_zeros) return false;
    const bool nonzero = integer_digits > 0 || fraction_digits != leading_zeros;
    if (!nonzero) return true;

    // m: the decimal position of the first significant digit (digits before the point).
    const int64_t m = (integer_digits > 0 ? integer_digits : -leading_zeros) + shape.exponent;
    if (m > limits.high_m) return false;
    if (m == limits.high_m &&
        compare_significant(shape, limits.high_digits, limits.high_digit_count) > 0)
        return false;
    if (fraction_digits > 0) {
        int64_t digits =
            integer_digits > 0 ? integer_digits + fraction_digits : fraction_digits - leading_zeros;
        if (digits > limits.precision) return false;
    }
    if (m < limits.low_m) return false;
    if (m == limits.low_m && compare_significant(shape, limits.low_digits, LOW_DIGIT_COUNT) < 0)
        return false;
    return true;
}
