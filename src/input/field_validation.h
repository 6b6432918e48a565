// Checking and storing one typed input field.
//
// The line editor re-validates the line after every key and hands the field being typed to
// store_input_field together with its target number. A field that is valid for the target's
// type is stored at once, so the target always holds the value of the text on the screen; an
// invalid field is not an error, the editor just takes back the key that made it invalid.
// Program thread only.
#pragma once

#include <cstdint>

#include "values/rt_string.h"

// Type code of an input target.
constexpr uint32_t TYPE_SIZE_MASK = 0x1FF;  // size of the value in bits
constexpr uint32_t TYPE_WHOLE_LINE = 1u << 9;
constexpr uint32_t TYPE_NO_BYTES = 1u << 24;
constexpr uint32_t TYPE_UNSIGNED = 1u << 28;
constexpr uint32_t TYPE_FLOAT = 1u << 29;
constexpr uint32_t TYPE_STRING = 1u << 30;

// The type codes the program passes.
constexpr uint32_t TYPE_SINGLE = TYPE_FLOAT | 32;
constexpr uint32_t TYPE_DOUBLE = TYPE_FLOAT | 64;
constexpr uint32_t TYPE_EXTENDED = TYPE_FLOAT | 256;
// What the editor puts into entry 1 in line mode: a string that takes the whole line.
constexpr uint32_t TYPE_LINE_MODE = 0xFFFFFE00;

// An extended target is an x87 80-bit value; only these bytes are ever written.
constexpr int32_t EXTENDED_VALUE_BYTES = 10;

// The editor's target tables: entry i (1 ... count) gives target i's type code and storage
// (an RtString record for string targets, else the variable's bytes). Entry 0 is unused.
// The caller fills them before every call of the editor.
constexpr int32_t INPUT_TARGET_CAPACITY = 256;  // a line of 255 characters has at most 256 fields
extern uint32_t input_types[INPUT_TARGET_CAPACITY + 1];
extern void* input_targets[INPUT_TARGET_CAPACITY + 1];

// Bytes of a target's storage that a stored value occupies: size / 8 for integers (0 with
// TYPE_NO_BYTES), 4 / 8 / 10 for single, double and extended, 0 for strings and for type codes
// that store nothing.
int32_t input_value_bytes(uint32_t type);
// Bytes the line editor sets to 0 when it starts: size / 8 for every type code that is neither
// a string nor marked TYPE_NO_BYTES (10 for an extended value), also for codes that store
// nothing later. A string target's storage is its string record, which is never zeroed.
int32_t input_cleared_bytes(uint32_t type);

// Validates field against target number target (1-based) and stores it when valid. Returns
// true when the field is valid. The field is not consumed (it should not be a temporary:
// a temporary source would be freed by the string assignment). A target number outside
// 1 ... INPUT_TARGET_CAPACITY is invalid.
bool store_input_field(RtString* field, int32_t target);

// The same for an explicit type code and storage address.
bool store_field_value(RtString* field, uint32_t type, void* target);

// &H and &O literals.
constexpr int32_t RADIX_NONE = 0;
constexpr int32_t RADIX_HEX = 1;
constexpr int32_t RADIX_OCTAL = 2;

struct RadixLiteral {
    int32_t kind;  // RADIX_NONE, RADIX_HEX or RADIX_OCTAL
    uint64_t value;
};

// Reads text as an &H or &O literal. The empty text, "&" alone and a bare prefix read as
// value 0 (the empty text and "&" as hexadecimal).
RadixLiteral parse_radix_literal(const uint8_t* text, int32_t length);

// What the number syntax of a floating-point field found.
struct NumberShape {
    int64_t integer_digits;   // I
    int64_t fraction_digits;  // F
    int64_t leading_zeros;    // Z: zeros right after the point, before any other digit
    int64_t exponent;         // X, saturated far beyond any limit that is checked
    char significant[8];      // the first significant digits (S)
    int32_t significant_count;
    int32_t exponent_letter;  // position of the exponent letter, -1 when there is none
};

// Checks the number syntax of a floating-point field. D and d exponent letters are allowed
// only with allow_d (not for single-precision targets).
bool scan_number_syntax(const uint8_t* text, int32_t length, bool allow_d, NumberShape* shape);

// The range and precision checks for single (double_precision false) and double targets.
bool check_number_range(const NumberShape& shape, bool double_precision);
