/*
 * Runs every substring, trim and case operation against three kinds of argument: a temporary it
 * may reuse, a literal whose constant text must not change, and a variable that must stay intact.
 * A temporary argument is cut in place by moving its data pointer and is returned itself. Other
 * kinds get a new writable temporary unless the result is the whole argument, which then comes
 * back as is. Number-to-text conversion is checked for its sign place and for the fixed heap room
 * each result takes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "values/rt_string.h"
#include "values/string_fixture.h"

namespace {

using StringOps = StringTest;

// Counts the live entries on the temporary stack from mark upward, skipping slots already freed.
int live_temporaries_from(int32_t mark) {
    int live = 0;
    for (int32_t i = mark; i < temporary_mark(); ++i)
        if (temporary_stack.slots[i] != FREE_STRING_SLOT) ++live;
    return live;
}

struct OpCase {
    const char* name;
    std::string input;
    std::function<RtString*(RtString*)> op;
    std::string expected;
    bool whole;  // the result is the argument itself, whatever kind it is
};

// Passes an explicit length; mid_to_end passes false so that everything from start on is taken.
RtString* mid(RtString* s, int32_t start, int32_t length) {
    return string_mid(s, start, length, true);
}
RtString* mid_to_end(RtString* s, int32_t start) {
    return string_mid(s, start, 0, false);
}

// Positions are 1-based and the range start..start+length-1 is clipped to 1..length: start 0 with
// length 3 covers 0 to 2 and keeps 'AB', and start -1 keeps only 'A'. INT_MIN with INT_MAX must
// still clip to the expected text. Right counts from the end, left-trim removes spaces only, and
// upper changes only a to z.
const OpCase CASES[] = {
    {"mid 0,3", "ABCDE", [](RtString* s) { return mid(s, 0, 3); }, "AB", false},
    {"mid 6,1", "ABCDE", [](RtString* s) { return mid(s, 6, 1); }, "", false},
    {"mid 2", "ABCDE", [](RtString* s) { return mid_to_end(s, 2); }, "BCDE", false},
    {"mid 1,5", "ABCDE", [](RtString* s) { return mid(s, 1, 5); }, "ABCDE", true},
    {"mid 0", "ABCDE", [](RtString* s) { return mid_to_end(s, 0); }, "ABCDE", true},
    {"mid -1,3", "ABCDE", [](RtString* s) { return mid(s, -1, 3); }, "A", false},
    {"mid 2,100", "ABCDE", [](RtString* s) { return mid(s, 2, 100); }, "BCDE", false},
    {"mid 3,0", "ABCDE", [](RtString* s) { return mid(s, 3, 0); }, "", false},
    {"mid 4,-1", "ABCDE", [](RtString* s) { return mid(s, 4, -1); }, "", false},
    {"mid 5,1", "ABCDE", [](RtString* s) { return mid(s, 5, 1); }, "E", false},
    {"mid 7", "ABCDE", [](RtString* s) { return mid_to_end(s, 7); }, "", false},
    {"mid min,max", "ABCDE", [](RtString* s) { return mid(s, INT_MIN, INT_MAX); }, "", false},
    {"mid 1,max", "ABCDE", [](RtString* s) { return mid(s, 1, INT_MAX); }, "ABCDE", true},
    {"mid max,5", "ABCDE", [](RtString* s) { return mid(s, INT_MAX, 5); }, "", false},
    {"right 2", "ABCDE", [](RtString* s) { return string_right(s, 2); }, "DE", false},
    {"right 0", "ABCDE", [](RtString* s) { return string_right(s, 0); }, "", false},
    {"right -3", "ABCDE", [](RtString* s) { return string_right(s, -3); }, "", false},
    {"right 5", "ABCDE", [](RtString* s) { return string_right(s, 5); }, "ABCDE", true},
    {"right 99", "ABCDE", [](RtString* s) { return string_right(s, 99); }, "ABCDE", true},
    {"ltrim spaces", "  a b ", string_ltrim, "a b ", false},
    {"ltrim all", "   ", string_ltrim, "", false},
    {"ltrim tab", "\tx", string_ltrim, "\tx", true},
    {"ltrim none", "x ", string_ltrim, "x ", true},
    {"ltrim empty", "", string_ltrim, "", true},
    {"upper", "abz{`AZ\x81\xe1", string_upper, "ABZ{`AZ\x81\xe1", false},
    {"upper empty", "", string_upper, "", true},
};

enum ArgumentKind { REUSABLE_TEMPORARY, LITERAL, VARIABLE };

TEST_F(StringOps, ResultsAndReuseForEveryKindOfArgument) {
    for (const OpCase& c : CASES) {
        for (ArgumentKind kind : {REUSABLE_TEMPORARY, LITERAL, VARIABLE}) {
            SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
            const int32_t mark = temporary_mark();
            RtString* s = kind == REUSABLE_TEMPORARY ? heap_temporary(c.input)
                          : kind == LITERAL          ? literal(c.input)
                                                     : heap_variable(c.input);
            uint8_t* data = s->data;
            RtString* r = c.op(s);
            EXPECT_EQ(text_of(r), c.expected);
            // A temporary argument is always reused, even when the result is shorter.
            if (c.whole || kind == REUSABLE_TEMPORARY) {
                EXPECT_EQ(r, s) << "the argument itself";
            } else {
                EXPECT_NE(r, s);
                EXPECT_TRUE(r->is_temporary);
                EXPECT_FALSE(r->is_read_only);
            }
            if (kind == LITERAL) {
                EXPECT_EQ(data, s->data) << "constant text never changes";
            }
            if (kind == VARIABLE) {
                EXPECT_EQ(heap_string_list.slots[s->list_index], s);
                EXPECT_EQ(text_of(s), c.input) << "variables are not changed";
            }
            // Only the result is left among the temporaries: a consumed argument is freed.
            EXPECT_EQ(live_temporaries_from(mark), kind == VARIABLE && r == s ? 0 : 1);
            release_temporaries(mark, 0);
            // Variables are not temporaries, so they are freed separately before the list is
            // checked to be empty.
            if (kind == VARIABLE) string_free(s);
            ASSERT_EQ(heap_string_list.count, 0);
        }
    }
}

// Worked offsets: right 2 of 'ABCDE' starts at 'D', 3 bytes in; mid 2,3 starts at 'B', 1 byte in;
// ltrim skips the three spaces.
TEST_F(StringOps, InPlaceResultsMoveTheDataPointer) {
    RtString* s = heap_temporary("ABCDE");
    uint8_t* start = s->data;
    EXPECT_EQ(string_right(s, 2)->data, start + 3);
    RtString* t = heap_temporary("ABCDE");
    start = t->data;
    EXPECT_EQ(string_mid(t, 2, 3, true)->data, start + 1);
    RtString* u = heap_temporary("   x");
    start = u->data;
    EXPECT_EQ(string_ltrim(u)->data, start + 3);
}

struct NumberCase {
    int64_t value;
    const char* text;
};

// Non-negative numbers get a leading space where a minus sign would go.
TEST_F(StringOps, IntegerTextsHaveASignPlace) {
    const NumberCase cases[] = {
        {7, " 7"}, {-7, "-7"}, {0, " 0"}, {INT32_MAX, " 2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const NumberCase& c : cases) {
        const size_t used = string_heap.used;
        RtString* s = string_from_int(static_cast<int32_t>(c.value));
        EXPECT_EQ(text_of(s), c.text);
        EXPECT_TRUE(s->is_temporary);
        // Every conversion takes 11 bytes, the length of '-2147483648', plus the usual 32 bytes of
        // slack, whatever the value.
        EXPECT_EQ(string_heap.used, used + 11 + 32) << "made with room for the longest text";
    }
}

TEST_F(StringOps, ByteTextsUseTheLowEightBits) {
    // Only the low 8 bits count: 300 becomes 44 and 0xFFFFFF07 becomes 7. Each result reserves 4
    // bytes, enough for ' 255', plus slack.
    const NumberCase cases[] = {{0, " 0"}, {255, " 255"}, {300, " 44"}, {0xFFFFFF07, " 7"}};
    for (const NumberCase& c : cases) {
        const size_t used = string_heap.used;
        RtString* s = string_from_byte(static_cast<uint32_t>(c.value));
        EXPECT_EQ(text_of(s), c.text);
        EXPECT_TRUE(s->is_temporary);
        EXPECT_EQ(string_heap.used, used + 4 + 32);
    }
}

}  // namespace
