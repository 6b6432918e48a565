/*
 * Tests the input editor's typed-field validation: which characters of a field are accepted or
 * refused, and what value lands in its target. store_text points slot 1 of input_types and
 * input_targets at a 16-byte buffer prefilled with UNTOUCHED and calls store_input_field, so each
 * case can tell exactly which bytes were written. Other tests call store_field_value and
 * parse_radix_literal directly and cover string, fixed-string and line-mode targets. Each test
 * first sets up scripted boxes, the string system and the permanent area, which the heap fields
 * need.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "input/field_validation.h"
#include "support/message_boxes.h"
#include "values/rt_string.h"

namespace {

// Plain widths are signed; OR-ing TYPE_UNSIGNED gives the unsigned variants, and TYPE_NO_BYTES or
// TYPE_FLOAT are combined with a width in the same way in the cases.
constexpr uint32_t S8 = 8, S16 = 16, S32 = 32, S64 = 64;
constexpr uint32_t U8 = TYPE_UNSIGNED | 8, U16 = TYPE_UNSIGNED | 16, U32 = TYPE_UNSIGNED | 32,
                   U64 = TYPE_UNSIGNED | 64;
// Marks a case whose whole text is accepted; any other refused_at is a character index counted
// from 0.
constexpr int ACCEPTED = -1;
// Every target byte starts as this pattern, so any byte the store writes, even a zero, shows as
// changed.
constexpr uint8_t UNTOUCHED = 0xAA;
// Room for the widest value plus trailing bytes that must stay untouched.
constexpr size_t TARGET_BYTES = 16;

class FieldValidation : public ::testing::Test {
protected:
    void SetUp() override {
        use_scripted_boxes();
        init_string_system();
        clear_conventional_memory();
        init_permanent_area();
    }
};

// A heap string variable holding text, like the editor's field strings.
RtString* make_field(const std::string& text) {
    // Allocated at the text's length; the copy is skipped for empty text.
    RtString* s = string_new(static_cast<int32_t>(text.size()), false);
    if (!text.empty()) std::memcpy(s->data, text.data(), text.size());
    return s;
}

// Uses the stored length, not a terminator, to delimit the field's text.
std::string text_of(const RtString* s) {
    return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
}

struct Stored {
    bool valid;
    uint8_t bytes[TARGET_BYTES];
};

// Stores text into a fresh target (every byte UNTOUCHED) as target 1 of the editor's tables.
Stored store_text(uint32_t type, const std::string& text) {
    Stored r;
    std::memset(r.bytes, UNTOUCHED, sizeof r.bytes);
    RtString* field = make_field(text);
    // Slot 1 of the editor's tables gets the type and the buffer, so the store goes through the
    // same table lookup the line editor uses.
    input_types[1] = type;
    input_targets[1] = r.bytes;
    r.valid = store_input_field(field, 1);
    // Freed here because storing does not consume the field; the string-target test checks that
    // the field text survives.
    string_free(field);
    return r;
}

bool untouched_from(const Stored& r, size_t first) {
    for (size_t i = first; i < TARGET_BYTES; ++i)
        if (r.bytes[i] != UNTOUCHED) return false;
    return true;
}

// Both sides of each value comparison use this formatter, so a zero, which %#llx prints without
// the 0x prefix, still compares equal.
std::string hex(uint64_t v) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%#llx", static_cast<unsigned long long>(v));
    return buffer;
}

// One typed field. refused_at is the position of the character whose key the editor refuses
// (every shorter prefix is accepted), or ACCEPTED when the whole text is accepted and stores
// the value with bit pattern bits (for extended targets: the double that is widened).
struct Case {
    uint32_t type;
    std::string text;
    int refused_at;
    uint64_t bits;
};

const std::vector<Case>& cases() {
    // refused_at is the index of the first refused character. {S16, "32768", 4} means "3276" is
    // accepted and the final 8 is refused. {U16, "-1", 0} means an unsigned target refuses even
    // the minus sign.
    static const std::vector<Case> table = {
        // The mass input of the program (single precision).
        {TYPE_SINGLE, "15", ACCEPTED, 0x41700000},
        {TYPE_SINGLE, "1x", 1, 0},
        {TYPE_SINGLE, "", ACCEPTED, 0},
        {TYPE_SINGLE, "-", ACCEPTED, 0},
        {TYPE_SINGLE, "1e1", ACCEPTED, 0x41200000},
        {TYPE_SINGLE, "1d1", 1, 0},
        {TYPE_SINGLE, ".5", ACCEPTED, 0x3F000000},
        {TYPE_SINGLE, "-.5", ACCEPTED, 0xBF000000},
        {TYPE_SINGLE, "01", 1, 0},
        {TYPE_SINGLE, "0.", ACCEPTED, 0},
        {TYPE_SINGLE, "1.2.3", 3, 0},
        {TYPE_SINGLE, "123456789", ACCEPTED, 0x4CEB79A3},
        {TYPE_SINGLE, "1234.56789", 9, 0},
        {TYPE_SINGLE, ".000123456789", 12, 0},  // zeros after the point are not precision
        {TYPE_SINGLE, "12345678.0", ACCEPTED, 0x4B3C614E},  // a lone 0 is no fraction
        {TYPE_SINGLE, "12345678.00", 10, 0},
        {TYPE_SINGLE, "4E38", 3, 0},
        {TYPE_SINGLE, "3E38", ACCEPTED, 0x7F61B1E6},
        {TYPE_SINGLE, "3.402823E38", ACCEPTED, 0x7F7FFFFD},
        {TYPE_SINGLE, "3402824E32", 9, 0},
        {TYPE_SINGLE, "3.4028239E38", 11, 0},  // the leading digits pass, but it rounds to infinity
        {TYPE_SINGLE, "34028235E31", ACCEPTED, 0x7F7FFFFF},
        {TYPE_SINGLE, "1E39", 3, 0},
        {TYPE_SINGLE, "&H1F", ACCEPTED, 0x41F80000},
        {TYPE_SINGLE, "&HFFFFFFFFFFFFFFFF", ACCEPTED, 0x5F800000},
        {TYPE_SINGLE, "1.401298E-45", ACCEPTED, 0x00000001},
        {TYPE_SINGLE, "1.401297E-45", 11, 0},
        {TYPE_SINGLE, "9E-46", 4, 0},
        {TYPE_SINGLE, "0." + std::string(43, '0') + "1", ACCEPTED, 0x00000007},
        {TYPE_SINGLE, "0." + std::string(44, '0'), 45, 0},
        // Exponents.
        {TYPE_SINGLE, "1E+5", ACCEPTED, 0x47C35000},
        {TYPE_SINGLE, "1e-0", ACCEPTED, 0x3F800000},
        {TYPE_SINGLE, "1e05", 3, 0},
        {TYPE_SINGLE, "1.e5", 2, 0},
        {TYPE_SINGLE, "0.0e1", 3, 0},
        {TYPE_SINGLE, ".5e1", ACCEPTED, 0x40A00000},
        {TYPE_SINGLE, "-e1", 1, 0},
        {TYPE_SINGLE, "1e+-1", 3, 0},
        // Double and extended precision.
        {TYPE_DOUBLE, "1d1", ACCEPTED, 0x4024000000000000},
        {TYPE_DOUBLE, "1.7976931E308", ACCEPTED, 0x7FEFFFFFF596AC44},
        {TYPE_DOUBLE, "1.7976932E308", 12, 0},
        {TYPE_DOUBLE, "1.79769319E308", 13, 0},
        {TYPE_DOUBLE, "4.940656E-324", ACCEPTED, 0x0000000000000001},
        {TYPE_DOUBLE, "4.940655E-324", 12, 0},
        {TYPE_DOUBLE, "1234567890.123456", ACCEPTED, 0x41D26580B487E6B4},
        {TYPE_DOUBLE, "1234567890.1234567", 17, 0},
        {TYPE_DOUBLE, "0." + std::string(323, '0'), 324, 0},
        {TYPE_EXTENDED, "1D1", ACCEPTED, 0x4024000000000000},
        {TYPE_EXTENDED, "1.7976932E308", ACCEPTED, 0x7FF0000000000000},  // syntax only
        {TYPE_EXTENDED, "1.2.3", 3, 0},
        {TYPE_EXTENDED, "&O17", ACCEPTED, 0x402E000000000000},
        // Integers up to 32 bits.
        {S16, "", ACCEPTED, 0},
        {S16, "-", ACCEPTED, 0},
        {S16, "-0", ACCEPTED, 0},
        {S16, "00", 1, 0},
        {S16, "1.5", 1, 0},
        {S16, "32767", ACCEPTED, 0x7FFF},
        {S16, "-32768", ACCEPTED, 0x8000},
        {S16, "32768", 4, 0},
        {S16, "-32769", 5, 0},
        {S16, "&HFFFF", ACCEPTED, 0xFFFF},
        {S16, "&H0FFFF", 6, 0},  // a fifth digit, even a leading zero
        {S16, "&H10000", 6, 0},
        {S16, "&O177777", ACCEPTED, 0xFFFF},
        {S16, "&O200000", 7, 0},
        {U16, "65535", ACCEPTED, 0xFFFF},
        {U16, "65536", 4, 0},
        {U16, "-1", 0, 0},
        {S8, "-128", ACCEPTED, 0x80},
        {S8, "128", 2, 0},
        {U8, "&O377", ACCEPTED, 0xFF},
        {U8, "&O400", 4, 0},
        {S32, "-2147483648", ACCEPTED, 0x80000000},
        {S32, "2147483648", 9, 0},
        {S32, "&HFFFFFFFF", ACCEPTED, 0xFFFFFFFF},
        {U32, "4294967295", ACCEPTED, 0xFFFFFFFF},
        {U32, "42949672950", 10, 0},
        {TYPE_NO_BYTES | S16, "123", ACCEPTED, 0},  // accepted, nothing written
        {TYPE_NO_BYTES | S16, "x", 0, 0},
        // 64-bit integers.
        {S64, "9223372036854775807", ACCEPTED, 0x7FFFFFFFFFFFFFFF},
        {S64, "9223372036854775808", 18, 0},
        {S64, "-9223372036854775808", ACCEPTED, 0x8000000000000000},
        {S64, "-9223372036854775809", 19, 0},
        {S64, "-92233720368547758070", 20, 0},
        {S64, "&HFFFFFFFFFFFFFFFF", ACCEPTED, 0xFFFFFFFFFFFFFFFF},
        {S64, "&HFFFFFFFFFFFFFFFFF", 18, 0},
        {S64, "&O1" + std::string(21, '7'), ACCEPTED, 0xFFFFFFFFFFFFFFFF},
        {S64, "&O2" + std::string(21, '7'), 23, 0},
        {U64, "18446744073709551615", ACCEPTED, 0xFFFFFFFFFFFFFFFF},
        {U64, "18446744073709551616", 19, 0},
        {U64, "-1", 0, 0},
        // Types that take no value accept anything and write nothing.
        {TYPE_FLOAT | 16, "anything", ACCEPTED, 0},
        {48, "x,y", ACCEPTED, 0},
    };
    return table;
}

TEST_F(FieldValidation, TypedFieldsAreAcceptedRefusedAndStoredByTheirTargetsRules) {
    for (const Case& c : cases()) {
        const std::string where = hex(c.type) + " \"" + c.text + "\"";
        // The value width bounds the bytes a store may write and, for refused float fields, the
        // bytes that must be zeroed.
        const size_t value_bytes = static_cast<size_t>(input_value_bytes(c.type));
        const size_t typed = c.refused_at == ACCEPTED ? c.text.size() : c.refused_at;
        // Each non-empty prefix shorter than typed must be accepted on its own.
        for (size_t n = 1; n < typed; ++n)
            EXPECT_TRUE(store_text(c.type, c.text.substr(0, n)).valid) << where << " prefix " << n;

        if (c.refused_at != ACCEPTED) {
            // Stores the text up to and including the refused character. For {S16, "-32769", 5}
            // that is the whole "-32769".
            Stored r = store_text(c.type, c.text.substr(0, typed + 1));
            EXPECT_FALSE(r.valid) << where;
            // A refused float field leaves its target 0; other targets are left alone.
            size_t zeroed = (c.type & TYPE_FLOAT) ? value_bytes : 0;
            for (size_t i = 0; i < zeroed; ++i) EXPECT_EQ(r.bytes[i], 0) << where;
            // Bytes past the zeroed part must still hold UNTOUCHED, so a refused integer field
            // writes nothing at all.
            EXPECT_TRUE(untouched_from(r, zeroed)) << where;
            continue;
        }

        Stored r = store_text(c.type, c.text);
        EXPECT_TRUE(r.valid) << where;
        // An extended target holds a long double widened from the double in bits. Only
        // EXTENDED_VALUE_BYTES are compared, so long double bytes beyond that width do not matter.
        if (c.type == TYPE_EXTENDED) {
            long double expected = std::bit_cast<double>(c.bits);
            EXPECT_EQ(std::memcmp(r.bytes, &expected, EXTENDED_VALUE_BYTES), 0) << where;
        } else {
            uint64_t got = 0;
            // At most 8 bytes go into a zeroed word, so narrow values compare without sign
            // extension: -32768 in S16 is expected as 0x8000.
            std::memcpy(&got, r.bytes, value_bytes < 8 ? value_bytes : 8);
            EXPECT_EQ(hex(got), hex(c.bits)) << where;
        }
        // Catches a store wider than its target, such as 8 bytes into a 16-bit variable.
        EXPECT_TRUE(untouched_from(r, value_bytes)) << where << ": wrote past its value";
    }
}

// The D exponent letter is written back as E into the field text once the scan reaches it,
// also when the rest of the field then fails; singles refuse D before that, and other letters
// and fields without an exponent are left as typed.
TEST_F(FieldValidation, DExponentBecomesEInTheFieldText) {
    struct {
        uint32_t type;
        const char* typed;
        bool valid;
        const char* after;
    } const table[] = {
        {TYPE_DOUBLE, "1d1", true, "1E1"},      {TYPE_DOUBLE, "-2.5D-3", true, "-2.5E-3"},
        {TYPE_EXTENDED, "7d", true, "7E"},      {TYPE_DOUBLE, "1d01", false, "1E01"},
        {TYPE_DOUBLE, "1e1", true, "1e1"},      {TYPE_DOUBLE, "12", true, "12"},
        {TYPE_SINGLE, "1d1", false, "1d1"},     {TYPE_DOUBLE, ".d1", false, ".d1"},
    };
    for (const auto& c : table) {
        RtString* field = make_field(c.typed);
        uint8_t target[TARGET_BYTES];
        // Bypasses the editor tables. Both the result and the field text, which the store may
        // rewrite, are checked.
        EXPECT_EQ(store_field_value(field, c.type, target), c.valid) << c.typed;
        EXPECT_EQ(text_of(field), c.after) << c.typed;
        string_free(field);
    }
}

TEST_F(FieldValidation, RadixLiteralsReadHexadecimalAndOctalAndRejectEverythingElse) {
    struct Literal {
        std::string text;
        int32_t kind;
        uint64_t value;
    };
    // Empty text, "&" and "&h" count as hex with value 0. Limits are on digit count: 16 hex digits
    // make 64 bits, but 17 are refused even as zeros. An octal 1 followed by 21 sevens is 1 + 63 =
    // 64 bits. A leading 2 needs 65 bits, and 23 octal digits are refused outright.
    const Literal literals[] = {
        {"", RADIX_HEX, 0},
        {"&", RADIX_HEX, 0},
        {"&h", RADIX_HEX, 0},
        {"&O", RADIX_OCTAL, 0},
        {"&H1F", RADIX_HEX, 31},
        {"&o17", RADIX_OCTAL, 15},
        {"&hfFfF", RADIX_HEX, 0xFFFF},
        {"&H" + std::string(16, 'F'), RADIX_HEX, ~uint64_t{0}},
        {"&H" + std::string(17, '0'), RADIX_NONE, 0},
        {"&O1" + std::string(21, '7'), RADIX_OCTAL, ~uint64_t{0}},
        {"&O2" + std::string(21, '0'), RADIX_NONE, 0},
        {"&O" + std::string(23, '0'), RADIX_NONE, 0},
        {"&O8", RADIX_NONE, 0},
        {"&HG", RADIX_NONE, 0},
        {"&X1", RADIX_NONE, 0},
        {"H1F", RADIX_NONE, 0},
    };
    for (const Literal& l : literals) {
        RadixLiteral r = parse_radix_literal(reinterpret_cast<const uint8_t*>(l.text.data()),
                                             static_cast<int32_t>(l.text.size()));
        EXPECT_EQ(r.kind, l.kind) << l.text;
        // A value is compared only for an accepted literal.
        if (l.kind != RADIX_NONE) {
            EXPECT_EQ(hex(r.value), hex(l.value)) << l.text;
        }
    }
}

TEST_F(FieldValidation, VariableStringTargetTakesTheFieldAsTypedAndTheFieldSurvives) {
    RtString* answer = string_new(0, false);
    // The mark must be the same after the loop, so no store leaves temporary strings behind.
    int32_t mark = temporary_mark();
    // Includes an empty field, quotes with a comma, and a 200-character field, all stored exactly
    // as typed into the same reused target.
    for (const std::string& text :
         std::vector<std::string>{"ja", " j", "", "a,\"b\"", std::string(200, 'x'), "n"}) {
        RtString* field = make_field(text);
        EXPECT_TRUE(store_field_value(field, TYPE_STRING, answer)) << text;
        EXPECT_EQ(text_of(answer), text);
        EXPECT_EQ(text_of(field), text) << "the field must not be consumed";
        string_free(field);
    }
    EXPECT_EQ(temporary_mark(), mark);
}

TEST_F(FieldValidation, FixedStringTargetIsPaddedAndRefusesLongerFields) {
    // Five bytes of fixed string plus a sixth '#' byte outside it that must never change, catching
    // writes past the fixed length.
    uint8_t storage[6] = {'-', '-', '-', '-', '-', '#'};
    RtString fixed{};
    fixed.data = storage;
    fixed.length = 5;
    fixed.is_fixed = 1;

    RtString* field = make_field("ab");
    EXPECT_TRUE(store_field_value(field, TYPE_STRING, &fixed));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), 6), "ab   #");
    string_free(field);

    field = make_field("abcde");
    EXPECT_TRUE(store_field_value(field, TYPE_STRING, &fixed));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), 6), "abcde#");
    string_free(field);

    field = make_field("vwxyz!");
    // Six characters do not fit in five, so the field is refused and both the bytes and the length
    // stay as they were.
    EXPECT_FALSE(store_field_value(field, TYPE_STRING, &fixed));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), 6), "abcde#");
    EXPECT_EQ(fixed.length, 5);
    string_free(field);
}

TEST_F(FieldValidation, EditorTablesSelectTheTargetAndLineModeStoresTheWholeLine) {
    RtString* line = string_new(0, false);
    float mass = -1.0f;
    // Two slots with different types show that each field goes only to its own slot's target.
    input_types[1] = TYPE_LINE_MODE;
    input_targets[1] = line;
    input_types[2] = TYPE_SINGLE;
    input_targets[2] = &mass;

    RtString* field = make_field("\"a\",b");
    // Line mode stores the whole text, quotes and comma included, without splitting it into items.
    EXPECT_TRUE(store_input_field(field, 1));
    EXPECT_EQ(text_of(line), "\"a\",b");
    string_free(field);

    field = make_field("2.5");
    EXPECT_TRUE(store_input_field(field, 2));
    EXPECT_EQ(mass, 2.5f);
    EXPECT_EQ(text_of(line), "\"a\",b");
    // Slot 0 and the slot one past INPUT_TARGET_CAPACITY are both refused.
    EXPECT_FALSE(store_input_field(field, 0));
    EXPECT_FALSE(store_input_field(field, INPUT_TARGET_CAPACITY + 1));
    string_free(field);
}

}  // namespace
