// One fuzz input for the field validation: the text is stored into a target of every type
// through the editor's tables, and the results are checked against rules that are simple to
// state independently (a reference reading of decimal integers, the C library's reading of
// floating-point text, inclusion between the types, the bytes each target may touch).
//
// Shared by the libFuzzer target and the unit test that replays the corpus. The string system
// must be initialised. Returns an empty text when every check holds, else what failed.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/field_validation.h"
#include "values/rt_string.h"

namespace field_check {

// Inputs longer than this are cut to this length in check_field_input, and the fuzz target refuses
// them outright, so the corpus never holds a longer one.
constexpr size_t INPUT_LIMIT = 300;
// Each target's buffer is wider than any value written into it, so a write past the value lands in
// bytes still expected to hold UNTOUCHED.
constexpr size_t TARGET_BYTES = 32;
// Fill pattern for every target buffer: any byte still holding it after a store was not written.
constexpr uint8_t UNTOUCHED = 0xAA;
// Length of the fixed string target; its storage has one extra guard byte past this length.
constexpr int32_t FIXED_LENGTH = 8;

// A signed integer type is just its bit size; the unsigned ones add the TYPE_UNSIGNED flag to the
// same size, which TYPE_SIZE_MASK recovers.
constexpr uint32_t S8 = 8, S16 = 16, S32 = 32, S64 = 64;
constexpr uint32_t U8 = TYPE_UNSIGNED | 8, U16 = TYPE_UNSIGNED | 16, U32 = TYPE_UNSIGNED | 32,
                   U64 = TYPE_UNSIGNED | 64;
// Each type here appears once, which find() relies on when it returns the first target of a type.
constexpr uint32_t INTEGER_TYPES[] = {S8, S16, S32, S64, U8, U16, U32, U64};
constexpr uint32_t FLOAT_TYPES[] = {TYPE_SINGLE, TYPE_DOUBLE, TYPE_EXTENDED};
// The final loop of check_field_input requires each of these to be accepted and to leave all 32
// bytes untouched.
constexpr uint32_t NO_VALUE_TYPES[] = {TYPE_FLOAT | 16, 48, TYPE_UNSIGNED | 128};

// One numeric target: its type, whether store_input_field accepted the field for it, and the
// buffer the field is stored into.
struct Target {
    uint32_t type;
    bool valid;
    uint8_t bytes[TARGET_BYTES];
};

// Formats the type in hex, so a type of 0x10 gives "type 0x10: what"; 16 chars hold "0x" plus
// eight hex digits and the terminator.
inline std::string describe(uint32_t type, const std::string& what) {
    char code[16];
    std::snprintf(code, sizeof code, "%#x", type);
    return std::string("type ") + code + ": " + what;
}

// A decimal integer as the reference reads it: optional "-" (signed only), then nothing, "0",
// or digits without a leading zero. Values of more than 30 digits are out of every range.
inline bool read_decimal(const std::string& t, bool is_signed, __int128* value) {
    // The minus is skipped only for signed targets; for unsigned ones it stays among the digits
    // and fails the digit test. An empty text, or a lone "-", reads as 0.
    size_t p = (is_signed && !t.empty() && t[0] == '-') ? 1 : 0;
    std::string digits = t.substr(p);
    // "0" passes but "007" is refused; "-0" reads as 0.
    if (digits.size() > 1 && digits[0] == '0') return false;
    __int128 v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        // Past 30 digits nothing is accumulated, so the loop only checks characters and __int128
        // cannot overflow.
        if (digits.size() <= 30) v = v * 10 + (c - '0');
    }
    // 2^100 exceeds 10^30 and every 64-bit range, so an over-long number counts as out of range
    // for every target, with its sign kept.
    if (digits.size() > 30) v = static_cast<__int128>(1) << 100;
    *value = p ? -v : v;
    return true;
}

// The stored integer, sign- or zero-extended from the target's bytes.
inline __int128 stored_integer(const Target& t) {
    // The value occupies bits/8 bytes of the buffer, copied into a zeroed 64-bit word.
    const int32_t bits = static_cast<int32_t>(t.type & TYPE_SIZE_MASK);
    uint64_t raw = 0;
    std::memcpy(&raw, t.bytes, static_cast<size_t>(bits / 8));
    // Sign extension for narrow signed types: an S8 byte 0xFF has bit 7 set and becomes all ones,
    // that is -1. The bits < 64 test avoids shifting by the full width.
    if (!(t.type & TYPE_UNSIGNED) && bits < 64 && (raw >> (bits - 1)) & 1)
        raw |= ~uint64_t{0} << bits;
    // Unsigned values are zero-extended, so U64's largest value stays positive in __int128.
    return (t.type & TYPE_UNSIGNED) ? static_cast<__int128>(raw)
                                    : static_cast<__int128>(static_cast<int64_t>(raw));
}

// Reads by size: 32 as float, 64 as double, anything else as extended. The extended copy starts
// from a zeroed long double, so bytes beyond EXTENDED_VALUE_BYTES are 0.
inline long double stored_float(const Target& t) {
    const uint32_t size = t.type & TYPE_SIZE_MASK;
    if (size == 32) {
        float f;
        std::memcpy(&f, t.bytes, sizeof f);
        return f;
    }
    if (size == 64) {
        double d;
        std::memcpy(&d, t.bytes, sizeof d);
        return d;
    }
    long double e = 0;
    std::memcpy(&e, t.bytes, EXTENDED_VALUE_BYTES);
    return e;
}

// True when every byte in [from, to) equals value; an empty range is true.
inline bool bytes_equal(const uint8_t* bytes, size_t from, size_t to, uint8_t value) {
    for (size_t i = from; i < to; ++i)
        if (bytes[i] != value) return false;
    return true;
}

// A valid floating-point text agrees with the C library's extended reading of it to within
// the target's rounding (or lies beyond the largest finite value when the target overflowed).
inline std::string check_float_value(const Target& t, const std::string& text) {
    const uint32_t size = t.type & TYPE_SIZE_MASK;
    std::string number = text;
    // strtold does not read D exponents, so "1D3" becomes "1E3" and reads as 1000.
    for (char& c : number)
        if (c == 'd' || c == 'D') c = 'E';
    const long double expected = std::strtold(number.c_str(), nullptr);
    const long double got = stored_float(t);
    const bool single = size == 32;
    // Any size other than 32, including the extended 256, gets the double bounds.
    const long double max = single ? FLT_MAX : DBL_MAX;
    // Half a unit in the last place for a 24-bit or 53-bit significand; tiny is half the smallest
    // subnormal.
    const long double relative = single ? 0x1p-24L : 0x1p-53L;
    const long double tiny = single ? 0x1p-150L : 0x1p-1075L;
    if (std::isnan(got)) return describe(t.type, "stored NaN");
    if (std::isinf(got)) {
        // Only an extended target, whose text is read as a double, may overflow.
        if (size != 256 || std::fabs(expected) < max || (got < 0) != (expected < 0))
            return describe(t.type, "stored infinity for a finite value");
        return "";
    }
    // A small slack covers rounding in the long double arithmetic itself. For a single expecting
    // 1.0, allowed is just over 2^-24: 1.0f passes, and the next float up, 1 + 2^-23, fails.
    long double allowed = std::fmax(std::fabs(expected) * relative, tiny) * (1 + 0x1p-20L);
    if (std::fabs(got - expected) > allowed) return describe(t.type, "value differs from text");
    return "";
}

// A refused integer target must leave all 32 bytes untouched. An accepted one may write only its
// value bytes.
inline std::string check_integer(const Target& t, const std::string& text) {
    const int32_t bits = static_cast<int32_t>(t.type & TYPE_SIZE_MASK);
    const size_t value_bytes = static_cast<size_t>(bits / 8);
    const bool is_signed = !(t.type & TYPE_UNSIGNED);
    if (!t.valid) {
        if (!bytes_equal(t.bytes, 0, TARGET_BYTES, UNTOUCHED))
            return describe(t.type, "refused field changed the target");
        return "";
    }
    if (!bytes_equal(t.bytes, value_bytes, TARGET_BYTES, UNTOUCHED))
        return describe(t.type, "wrote past its value");
    if (!text.empty() && text[0] == '&') {
        RadixLiteral literal = parse_radix_literal(reinterpret_cast<const uint8_t*>(text.data()),
                                                   static_cast<int32_t>(text.size()));
        if (literal.kind == RADIX_NONE) return describe(t.type, "accepted a bad & literal");
        // The bits == 64 case avoids a shift by the full width; for 16 bits the mask is 0xFFFF.
        uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
        if (literal.value > mask) return describe(t.type, "accepted a literal too large");
        uint64_t raw = 0;
        std::memcpy(&raw, t.bytes, value_bytes);
        // Literals are compared as raw bits, not as signed values, so a literal filling all bits
        // of a signed target is stored with the sign bit set.
        if (raw != literal.value) return describe(t.type, "stored another literal value");
        return "";
    }
    __int128 expected;
    // Any other accepted text must be a decimal that read_decimal reads, holding the same value.
    if (!read_decimal(text, is_signed, &expected)) return describe(t.type, "accepted non-decimal");
    if (stored_integer(t) != expected) return describe(t.type, "stored another decimal value");
    return "";
}

// Every decimal integer inside the target's range must be accepted.
inline std::string check_integer_refusal(const Target& t, const std::string& text) {
    const int32_t bits = static_cast<int32_t>(t.type & TYPE_SIZE_MASK);
    const bool is_signed = !(t.type & TYPE_UNSIGNED);
    __int128 value;
    // Only refused texts that read as decimals are checked. Since an empty text reads as 0, a
    // target refusing an empty field fails here.
    if (t.valid || !read_decimal(text, is_signed, &value)) return "";
    // For S8 the range is -128 to 127; for U8 it is 0 to 255.
    __int128 low = is_signed ? -(static_cast<__int128>(1) << (bits - 1)) : 0;
    __int128 high = (static_cast<__int128>(1) << (is_signed ? bits - 1 : bits)) - 1;
    if (value >= low && value <= high) return describe(t.type, "refused an integer in range");
    return "";
}

// Unlike integer targets, a refused float target must zero its value bytes; bytes past the value
// must stay untouched either way.
inline std::string check_float(const Target& t, const std::string& text) {
    const size_t value_bytes = static_cast<size_t>(input_value_bytes(t.type));
    if (!bytes_equal(t.bytes, value_bytes, TARGET_BYTES, UNTOUCHED))
        return describe(t.type, "wrote past its value");
    if (!t.valid) {
        if (!bytes_equal(t.bytes, 0, value_bytes, 0))
            return describe(t.type, "refused field did not leave 0");
        return "";
    }
    if (!text.empty() && text[0] == '&') {
        RadixLiteral literal = parse_radix_literal(reinterpret_cast<const uint8_t*>(text.data()),
                                                   static_cast<int32_t>(text.size()));
        if (literal.kind == RADIX_NONE) return describe(t.type, "accepted a bad & literal");
        // The literal's value is rounded to the target's precision and must match exactly.
        long double exact = static_cast<long double>(literal.value);
        long double got = stored_float(t);
        long double rounded = (t.type & TYPE_SIZE_MASK) == 32   ? static_cast<float>(exact)
                              : (t.type & TYPE_SIZE_MASK) == 64 ? static_cast<double>(exact)
                                                                : exact;
        if (got != rounded) return describe(t.type, "stored another literal value");
        return "";
    }
    // An accepted plain text may hold only digits, signs, a point and exponent letters before its
    // value is compared.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E' ||
              c == 'd' || c == 'D'))
            return describe(t.type, "accepted a character that is not part of a number");
    }
    return check_float_value(t, text);
}

// Plain integers of up to 8 (single) or 16 (double) digits are always accepted.
inline bool is_short_integer(const std::string& text, size_t max_digits) {
    size_t p = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (text.size() <= p || text.size() - p > max_digits || text[p] == '0') return false;
    for (size_t i = p; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

inline std::string check_field_input(const uint8_t* data, size_t size) {
    // Extra bytes are dropped, matching the limit the corpus keeps.
    if (size > INPUT_LIMIT) size = INPUT_LIMIT;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The mark is compared at the end to show that no temporary strings were left behind.
    const int32_t mark = temporary_mark();
    RtString* field = string_new(static_cast<int32_t>(size), false);
    if (size > 0) std::memcpy(field->data, data, size);

    // Numeric targets, each with its own bytes, all through the editor's tables.
    Target targets[32];
    int32_t count = 0;
    // valid is filled in by the store loop below.
    auto add = [&](uint32_t type) {
        Target& t = targets[count++];
        t.type = type;
        std::memset(t.bytes, UNTOUCHED, sizeof t.bytes);
    };
    for (uint32_t type : INTEGER_TYPES) add(type);
    for (uint32_t type : FLOAT_TYPES) add(type);
    for (uint32_t type : NO_VALUE_TYPES) add(type);
    // Targets with TYPE_NO_BYTES must write nothing, yet must accept exactly what the same type
    // without the flag accepts.
    add(TYPE_NO_BYTES | S32);
    add(TYPE_NO_BYTES | U64);
    // Slots start at 1: slot i+1 holds target i. All targets share one field in this order, so
    // those stored after a float target see any exponent letter it changed.
    for (int32_t i = 0; i < count; ++i) {
        input_types[i + 1] = targets[i].type;
        input_targets[i + 1] = targets[i].bytes;
        targets[i].valid = store_input_field(field, i + 1);
    }
    // Every type looked up is one added above, so the fallback to targets[0] is not reached.
    auto find = [&](uint32_t type) -> const Target& {
        for (int32_t i = 0; i < count; ++i)
            if (targets[i].type == type) return targets[i];
        return targets[0];
    };

    // A float target may turn one D or d exponent letter into E in the field itself; nothing
    // else in the field changes. The string targets then take the field as it stands.
    const std::string stored(reinterpret_cast<const char*>(field->data),
                             static_cast<size_t>(field->length));
    // Each position may differ only by d or D turning into E; a length change or any other
    // difference fails, as does more than one letter.
    int32_t letters_changed = 0;
    bool other_change = stored.size() != text.size();
    for (size_t i = 0; i < text.size() && !other_change; ++i) {
        if (stored[i] == text[i]) continue;
        if ((text[i] == 'd' || text[i] == 'D') && stored[i] == 'E') {
            ++letters_changed;
        } else {
            other_change = true;
        }
    }

    // String targets: a variable string, a whole-line string and a fixed string.
    RtString* variable = string_new(0, false);
    RtString* line = string_new(3, false);
    // Storage is pre-filled with '#' in all nine bytes, so the byte past FIXED_LENGTH guards
    // against overruns.
    uint8_t fixed_storage[FIXED_LENGTH + 1];
    std::memset(fixed_storage, '#', sizeof fixed_storage);
    // The fixed string lives on the stack, so it is not passed to string_free below.
    RtString fixed{};
    fixed.data = fixed_storage;
    fixed.length = FIXED_LENGTH;
    fixed.is_fixed = 1;
    input_types[1] = TYPE_STRING;
    input_targets[1] = variable;
    input_types[2] = TYPE_LINE_MODE;
    input_targets[2] = line;
    input_types[3] = TYPE_STRING;
    input_targets[3] = &fixed;
    const bool variable_valid = store_input_field(field, 1);
    const bool line_valid = store_input_field(field, 2);
    const bool fixed_valid = store_input_field(field, 3);
    auto text_of = [](const RtString* s) {
        return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
    };
    std::string result;
    // Only the first failure is kept, but later checks still run.
    auto fail = [&](const std::string& what) {
        if (result.empty()) result = what;
    };

    if (other_change || letters_changed > 1) fail("the field changed beyond a D exponent letter");
    if (!variable_valid || text_of(variable) != stored) fail("variable string differs");
    if (!line_valid || text_of(line) != stored) fail("whole-line string differs");
    const std::string fixed_now(reinterpret_cast<const char*>(fixed_storage), FIXED_LENGTH + 1);
    // A short field is padded with spaces: "12" must leave "12      #". A longer field must be
    // refused, with all nine bytes still '#'.
    if (static_cast<int32_t>(size) <= FIXED_LENGTH) {
        std::string padded = stored + std::string(FIXED_LENGTH - size, ' ') + "#";
        if (!fixed_valid || fixed_now != padded) fail("fixed string not padded");
    } else if (fixed_valid || fixed_now != std::string(FIXED_LENGTH + 1, '#')) {
        fail("fixed string took a longer field");
    }
    if (fixed.length != FIXED_LENGTH) fail("fixed string changed its length");
    if (text_of(field) != stored) fail("a string target changed the field");

    // Dispatch is by flag: TYPE_NO_BYTES first, then TYPE_FLOAT, then the four integer sizes.
    // Every other size counts as having no value.
    for (int32_t i = 0; i < count; ++i) {
        const Target& t = targets[i];
        const uint32_t size_bits = t.type & TYPE_SIZE_MASK;
        if (t.type & TYPE_NO_BYTES) {
            if (!bytes_equal(t.bytes, 0, TARGET_BYTES, UNTOUCHED))
                fail(describe(t.type, "wrote bytes"));
            if (t.valid != find(t.type & ~TYPE_NO_BYTES).valid)
                fail(describe(t.type, "validity depends on storing"));
        } else if (t.type & TYPE_FLOAT) {
            if (size_bits == 32 || size_bits == 64 || size_bits == 256)
                fail(check_float(t, text));
            else if (!t.valid || !bytes_equal(t.bytes, 0, TARGET_BYTES, UNTOUCHED))
                fail(describe(t.type, "a type without a value must accept and write nothing"));
        } else if (size_bits == 8 || size_bits == 16 || size_bits == 32 || size_bits == 64) {
            fail(check_integer(t, text));
            fail(check_integer_refusal(t, text));
        } else if (!t.valid || !bytes_equal(t.bytes, 0, TARGET_BYTES, UNTOUCHED)) {
            fail(describe(t.type, "a type without a value must accept and write nothing"));
        }
    }

    // Wider targets accept what narrower ones accept.
    const uint32_t chains[][4] = {{S8, S16, S32, S64}, {U8, U16, U32, U64}};
    for (const auto& chain : chains) {
        for (int k = 0; k < 3; ++k)
            if (find(chain[k]).valid && !find(chain[k + 1]).valid)
                fail(describe(chain[k + 1], "refused what a narrower integer accepted"));
    }
    const Target& single = find(TYPE_SINGLE);
    const Target& dbl = find(TYPE_DOUBLE);
    const Target& extended = find(TYPE_EXTENDED);
    if (single.valid && !dbl.valid) fail("double refused what single accepted");
    if (dbl.valid && !extended.valid) fail("extended refused what double accepted");
    if (is_short_integer(text, 8) && !single.valid) fail("single refused a short integer");
    if (is_short_integer(text, 16) && !dbl.valid) fail("double refused a short integer");

    // A decimal integer is also a valid double of the same (correctly rounded) value.
    if (text.empty() || text[0] != '&') {
        for (uint32_t type : INTEGER_TYPES) {
            const Target& t = find(type);
            if (!t.valid) continue;
            if (!dbl.valid) {
                fail(describe(type, "integer refused as a double"));
            } else {
                double expected = static_cast<double>(stored_integer(t));
                if (static_cast<double>(stored_float(dbl)) != expected)
                    fail(describe(type, "integer and double disagree"));
            }
        }
    }

    // Only the three strings from string_new are freed; the fixed one uses stack storage.
    string_free(line);
    string_free(variable);
    string_free(field);
    if (temporary_mark() != mark) fail("temporaries left behind");
    return result;
}

}  // namespace field_check
