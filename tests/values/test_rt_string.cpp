/*
 * Exercises the runtime string heap, where strings sit one after another and each new one gets 32
 * bytes of slack behind it. The heap is tracked by index in a heap list, and temporaries are
 * pushed on a stack that release_temporaries pops back to a saved mark. Assignment takes over a
 * temporary source's storage, grows in place into slack or a free tail, or moves to the heap end.
 * A full heap is compacted before it grows and a full list is compacted before it doubles, while
 * freed string records are recycled last in, first out. Each case starts from an empty heap, list
 * and temporary stack, as the first offsets and marks checked show.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "values/rt_string.h"
#include "values/string_fixture.h"

namespace {

using Heap = StringTest;

// A non-temporary heap string made at its full length, so the slack stays behind it.
RtString* heap_reserved(const std::string& text) {
    // The length is set up front so string_new places the 32 bytes of slack after these bytes,
    // which the growth tests rely on; only the bytes still need filling.
    RtString* s = string_new(static_cast<int32_t>(text.size()), false);
    std::memcpy(s->data, text.data(), text.size());
    return s;
}

// Counts the temporary-stack slots from mark upward that still hold a string; slots freed below
// the top hold FREE_STRING_SLOT and are not counted.
int live_temporaries_above(int32_t mark) {
    int live = 0;
    for (int32_t i = mark; i < temporary_mark(); ++i)
        if (temporary_stack.slots[i] != FREE_STRING_SLOT) ++live;
    return live;
}

// Far longer than the 32 bytes of slack an empty string gets, so the assignment below stays in
// place only because nothing lies behind the destination.
const std::string TITLE =
    "Vorbeiflug eines Himmelsobjektes an einer 'Sonne' (Fixstern) ohne Einfang";

// Models one print statement: a fresh string receives a literal, is freed, and the statement's
// temporaries are released, after which heap end, list length, stack height and record use must
// all be back at the baseline.
TEST_F(Heap, PrintStatementPatternLeavesEverythingWhereItWas) {
    RtString* answer = string_new(0, false);  // a variable that lives across statements
    const int32_t mark = temporary_mark();
    const size_t used = string_heap.used;
    const int32_t count = heap_string_list.count;
    const int32_t fresh_records = string_record_pool.block_used;

    for (int statement = 0; statement < 3; ++statement) {
        RtString* s = string_new(0, false);
        // The new string begins exactly at the saved heap end, because answer was allocated before
        // the baseline was taken.
        ASSERT_EQ(heap_offset(s), used);
        string_assign(s, literal(TITLE));
        // The only string behind it: the text is written where the empty string began and
        // the heap ends right behind it.
        EXPECT_EQ(heap_offset(s), used);
        EXPECT_EQ(text_of(s), TITLE);
        // The grown last string keeps no slack: the heap end is its start plus the title length.
        EXPECT_EQ(string_heap.used, used + TITLE.size());
        string_free(s);
        // Freeing s first lets the heap end fall back; the release then frees the literal and
        // hands back its second argument unchanged.
        EXPECT_EQ(release_temporaries(mark, 77), 77);

        EXPECT_EQ(string_heap.used, used);
        EXPECT_EQ(heap_string_list.count, count);
        EXPECT_EQ(temporary_mark(), mark);
        // The first statement draws two records, one for s and one for the literal; later
        // statements get those recycled records back, so the count stays two above the baseline.
        EXPECT_EQ(string_record_pool.block_used, fresh_records + 2) << "records are recycled";
    }
    // answer was allocated before the loop and must still sit in its own list slot after all the
    // freeing behind it.
    EXPECT_EQ(heap_string_list.slots[answer->list_index], answer);
}

// Worked layout: a takes 10 bytes plus 32 slack at offset 0, so b starts at 42 and the end is 74;
// freeing the last string pulls the end back to a's text plus its slack.
TEST_F(Heap, NewStringsReserveSlackAndFreeingAtTheEndGivesSpaceBack) {
    RtString* a = string_new(10, false);
    EXPECT_EQ(heap_offset(a), 0u);
    EXPECT_EQ(string_heap.used, 42u);
    RtString* b = string_new(0, false);
    EXPECT_EQ(heap_offset(b), 42u);
    EXPECT_EQ(string_heap.used, 74u);
    string_free(b);
    EXPECT_EQ(string_heap.used, 42u) << "end of the new last string plus the slack";
    EXPECT_EQ(heap_string_list.count, 1);

    // c lands at 42 in slot 1 and d right behind it at 79 in slot 2.
    RtString* c = string_new(5, false);
    RtString* d = string_new(5, false);
    string_free(c);  // in the middle: its slot is freed, the list keeps its length
    EXPECT_EQ(heap_string_list.count, 3);
    EXPECT_EQ(heap_string_list.slots[1], FREE_STRING_SLOT);
    // The end still follows d, which keeps its own slack.
    EXPECT_EQ(string_heap.used, heap_offset(d) + 5 + 32);
    string_free(d);  // freed slots behind the last live string go with it
    EXPECT_EQ(heap_string_list.count, 1);
    string_free(a);
    EXPECT_EQ(heap_string_list.count, 0);
    EXPECT_EQ(string_heap.used, 0u);
}

// A temporary source hands its data pointer, length and list slot to the destination: the
// destination's old slot is freed, the temporary's record goes onto the recycled stack and the
// stack height returns to the mark, with no bytes copied or allocated.
TEST_F(Heap, AssigningATemporaryTakesOverItsStorage) {
    RtString* d = string_new(0, false);
    const int32_t old_slot = d->list_index;
    const int32_t mark = temporary_mark();
    RtString* t = heap_temporary(std::string(40, 'x'));
    uint8_t* storage = t->data;
    const int32_t slot = t->list_index;
    const size_t used = string_heap.used;
    const int32_t recycled = string_record_pool.recycled_count;

    EXPECT_EQ(string_assign(d, t), d);
    EXPECT_EQ(d->data, storage) << "no copy";
    EXPECT_EQ(d->length, 40);
    EXPECT_EQ(d->list_index, slot);
    EXPECT_EQ(heap_string_list.slots[slot], d);
    EXPECT_EQ(heap_string_list.slots[old_slot], FREE_STRING_SLOT);
    EXPECT_EQ(temporary_mark(), mark);
    EXPECT_EQ(string_heap.used, used);
    ASSERT_EQ(string_record_pool.recycled_count, recycled + 1);
    EXPECT_EQ(string_record_pool.recycled[recycled], t);
    EXPECT_EQ(text_of(d), std::string(40, 'x'));
    // The destination stays a non-temporary even though its storage came from a temporary.
    EXPECT_EQ(d->is_temporary, 0);
}

// d sits at 0 with 5 bytes plus 32 slack, and e follows at 37, so d can grow to 37 bytes without
// touching e.
TEST_F(Heap, GrowthUsesTheSlackUntilTheNextLiveString) {
    RtString* d = heap_reserved("hello");
    RtString* e = heap_reserved("world");
    const std::string fits(37, 'a');  // 5 characters + 32 bytes of slack
    const std::string too_long(38, 'b');

    uint8_t* at = d->data;
    string_assign(d, literal(fits));
    EXPECT_EQ(d->data, at);
    EXPECT_EQ(text_of(d), fits);
    EXPECT_EQ(text_of(e), "world");

    const size_t used = string_heap.used;
    const int32_t old_slot = d->list_index;
    // 38 bytes would overrun e, so d gets fresh storage at the heap end and a new slot at the end
    // of the list.
    string_assign(d, literal(too_long));
    EXPECT_EQ(heap_offset(d), used) << "moved to the end of the heap";
    EXPECT_EQ(string_heap.used, used + too_long.size()) << "no slack after a relocation";
    EXPECT_EQ(heap_string_list.slots[old_slot], FREE_STRING_SLOT);
    EXPECT_EQ(d->list_index, heap_string_list.count - 1);
    EXPECT_EQ(text_of(d), too_long);
    EXPECT_EQ(text_of(e), "world");
}

TEST_F(Heap, LongerVariableSourceRelocatesAClosedInDestination) {
    // Made like the program's variables: growing the last string leaves no slack behind it.
    RtString* d = heap_variable("ab");
    RtString* neighbour = heap_variable("cd");
    RtString* source = heap_variable(std::string(40, 's'));
    const size_t used = string_heap.used;
    // neighbour follows d directly, so the 40 bytes are copied to the end of the heap; a
    // non-temporary source is copied rather than taken over.
    string_assign(d, source);
    EXPECT_EQ(heap_offset(d), used);
    EXPECT_EQ(string_heap.used, used + 40);
    EXPECT_EQ(text_of(d), std::string(40, 's'));
    EXPECT_EQ(text_of(source), std::string(40, 's')) << "a variable source is not consumed";
    EXPECT_EQ(heap_string_list.slots[source->list_index], source);
    EXPECT_EQ(text_of(neighbour), "cd");
}

// Nothing follows the last string, so it grows past any slack to 300 bytes at the same address,
// and the heap end moves with it.
TEST_F(Heap, TheLastStringGrowsInPlaceWithoutSlack) {
    heap_variable("first");
    RtString* d = heap_variable("x");
    uint8_t* at = d->data;
    const std::string longer(300, 'L');
    string_assign(d, literal(longer));
    EXPECT_EQ(d->data, at);
    EXPECT_EQ(string_heap.used, heap_offset(d) + longer.size());
    EXPECT_EQ(text_of(d), longer);

    string_assign(d, literal("short"));  // shrinking keeps the storage
    EXPECT_EQ(d->data, at);
    EXPECT_EQ(text_of(d), "short");
}

// 1000 strings of 1000 bytes plus slack fill the heap without it growing, and freeing every odd
// one leaves 500 live. The 40000-byte request then compacts in list order, packing survivors back
// to back without slack: survivor i lands at i/2 × 1000, and big follows at 500000 with its own 32
// bytes of slack.
TEST_F(Heap, FullHeapIsCompactedInListOrder) {
    std::vector<RtString*> strings;
    for (int i = 0; i < 1000; ++i)
        strings.push_back(heap_reserved(std::string(1000, 'a' + i % 26)));
    ASSERT_EQ(string_heap.size, STRING_HEAP_START_SIZE);
    for (int i = 1; i < 1000; i += 2) string_free(strings[i]);

    RtString* big = string_new(40000, false);
    EXPECT_EQ(string_heap.size, STRING_HEAP_START_SIZE) << "compaction made enough room";
    for (int i = 0; i < 1000; i += 2) {
        RtString* s = strings[i];
        EXPECT_EQ(heap_offset(s), static_cast<size_t>(i / 2) * 1000) << i;
        ASSERT_EQ(text_of(s), std::string(1000, 'a' + i % 26)) << i;
    }
    EXPECT_EQ(heap_offset(big), 500u * 1000);
    EXPECT_EQ(string_heap.used, 500u * 1000 + 40000 + 32);
}

TEST_F(Heap, HeapGrowsWhenCompactionIsNotEnoughAndStringsFollowIt) {
    std::vector<RtString*> strings;
    std::vector<size_t> offsets;
    for (int i = 0; i < 1000; ++i) {
        strings.push_back(heap_reserved(std::string(1000, 'a' + i % 26)));
        offsets.push_back(heap_offset(strings.back()));
    }
    // None of the 1000 strings is free, so compaction cannot make 100032 bytes of room and the
    // heap must grow.
    RtString* big = string_new(100000, false);
    // The grown size here is the request with its slack plus twice the start size.
    EXPECT_EQ(string_heap.size, 100032 + 2 * STRING_HEAP_START_SIZE);
    for (int i = 0; i < 1000; ++i) {
        // Gaps of no more than the slack are left alone.
        EXPECT_EQ(heap_offset(strings[i]), offsets[i]) << i;
        ASSERT_EQ(text_of(strings[i]), std::string(1000, 'a' + i % 26)) << i;
    }
    EXPECT_EQ(heap_offset(big), 1000u * 1032 - 32) << "the last string lost its slack";
}

// Fills the list one past its start capacity, then frees two of every three strings except the
// last one.
TEST_F(Heap, FullListIsCompactedBeforeItGrows) {
    std::vector<RtString*> strings;
    for (int i = 0; i <= STRING_LIST_START_CAPACITY; ++i) strings.push_back(string_new(0, false));
    ASSERT_EQ(heap_string_list.count, STRING_LIST_START_CAPACITY + 1);
    for (size_t i = 0; i + 1 < strings.size(); ++i)
        if (i % 3 != 0) string_free(strings[i]);

    // Adding to this list compacts it instead of growing it: the capacity stays, survivors keep
    // their order, and each list_index is rewritten to its new slot.
    RtString* extra = string_new(0, false);
    EXPECT_EQ(heap_string_list.capacity, STRING_LIST_START_CAPACITY);
    // The survivors are every third string below the last plus the last one itself, and extra
    // takes the next slot.
    EXPECT_EQ(heap_string_list.count, 21846 + 1);
    for (int32_t i = 0; i < heap_string_list.count; ++i)
        ASSERT_EQ(heap_string_list.slots[i]->list_index, i);
    EXPECT_EQ(heap_string_list.slots[0], strings[0]);
    EXPECT_EQ(heap_string_list.slots[1], strings[3]);
    EXPECT_EQ(heap_string_list.slots[heap_string_list.count - 2], strings.back());
    EXPECT_EQ(heap_string_list.slots[heap_string_list.count - 1], extra);
}

// No string is freed, so compaction gains nothing and the capacity doubles; existing indices stay
// and extra continues right after the last entry.
TEST_F(Heap, MostlyLiveListDoubles) {
    for (int i = 0; i <= STRING_LIST_START_CAPACITY; ++i) string_new(0, false);
    RtString* extra = string_new(3, false);
    EXPECT_EQ(heap_string_list.capacity, 2 * STRING_LIST_START_CAPACITY);
    EXPECT_EQ(extra->list_index, STRING_LIST_START_CAPACITY + 1);
    RtString* more = string_new(0, false);
    EXPECT_EQ(more->list_index, extra->list_index + 1);
}

// When one side is empty, concatenation returns the other argument itself. Otherwise temporary
// arguments are consumed and a new temporary is returned, while a variable argument is left
// intact.
TEST_F(Heap, ConcatenationConsumesTemporaries) {
    const int32_t mark = temporary_mark();
    RtString* empty = literal("");
    RtString* ab = literal("ab");
    EXPECT_EQ(string_concat(empty, ab), ab);
    EXPECT_EQ(string_concat(ab, empty), ab);

    RtString* variable = heap_variable("var");
    // The inner call consumes the '-' literal and the 'x' temporary; the outer one builds a fresh
    // temporary from the variable and that result.
    RtString* joined = string_concat(variable, string_concat(literal("-"), heap_temporary("x")));
    EXPECT_EQ(text_of(joined), "var-x");
    EXPECT_TRUE(joined->is_temporary);
    EXPECT_EQ(text_of(variable), "var");
    // Left: the two temporaries returned unchanged above, and the result.
    EXPECT_EQ(live_temporaries_above(mark), 3);
    release_temporaries(mark, 0);
    EXPECT_EQ(temporary_mark(), mark);
}

// equal holds the expected string_equal result: -1 for equal strings, 0 for different ones.
struct Comparison {
    std::string a, b;
    int32_t equal;
};

TEST_F(Heap, ComparisonsLookAtLengthAndEveryByte) {
    // A trailing space, a case difference and an embedded NUL byte each make strings unequal, and
    // bytes above 127 are compared like any other byte.
    const Comparison cases[] = {
        {"j", "j", -1},         {"j", "j ", 0}, {"", "", -1},
        {"ab", "ac", 0},        {"J", "j", 0},  {std::string("a\0b", 3), std::string("a\0c", 3), 0},
        {"\x81x", "\x81x", -1},
    };
    for (const Comparison& c : cases) {
        const int32_t mark = temporary_mark();
        RtString* a = literal(c.a);
        RtString* b = heap_variable(c.b);
        EXPECT_EQ(string_equal(a, b), c.equal) << c.a << "|" << c.b;
        EXPECT_EQ(string_not_equal(a, b), c.equal ? 0 : -1) << c.a << "|" << c.b;
        // The one live slot above the mark is the literal, still there after both comparisons;
        // heap_variable pushes nothing.
        EXPECT_EQ(temporary_mark(), mark + 1) << "arguments are not consumed";
        release_temporaries(mark, 0);
        // The variable is freed by hand because release_temporaries only touches the stack.
        string_free(b);
    }
}

// A fixed string uses caller storage. Assignment fills exactly its length, padding a short source
// with spaces or cutting a long one, and never puts it in the heap list.
TEST_F(Heap, FixedDestinationIsPaddedOrCut) {
    uint8_t storage[6];
    RtString fixed{};
    fixed.data = storage;
    fixed.length = 6;
    fixed.is_fixed = 1;
    const int32_t mark = temporary_mark();
    string_assign(&fixed, literal("ab"));
    EXPECT_EQ(text_of(&fixed), "ab    ");
    // The temporary is consumed even though its text is copied rather than taken over.
    string_assign(&fixed, heap_temporary("abcdefgh"));
    EXPECT_EQ(text_of(&fixed), "abcdef");
    EXPECT_EQ(temporary_mark(), mark) << "temporary sources are freed";
    EXPECT_EQ(heap_string_list.count, 0);
}

// Assigning a temporary to itself must neither free it nor move it to another list or stack slot.
TEST_F(Heap, SelfAssignmentChangesNothing) {
    RtString* t = heap_temporary("same");
    EXPECT_EQ(string_assign(t, t), t);
    EXPECT_EQ(text_of(t), "same");
    EXPECT_EQ(heap_string_list.slots[t->list_index], t);
    EXPECT_EQ(temporary_stack.slots[t->temporary_index], t);
}

using Temporaries = StringTest;

TEST_F(Temporaries, ReleaseFreesAboveTheMarkAndPassesTheValueThrough) {
    const int32_t mark = temporary_mark();
    // A fresh fixture starts the stack height at 1, so the first temporary gets index 1.
    EXPECT_EQ(mark, 1);
    EXPECT_EQ(release_temporaries(mark, -1), -1) << "nothing to free";
    EXPECT_EQ(temporary_mark(), mark);

    RtString* a = literal("a");
    RtString* b = heap_temporary("b");
    RtString* c = literal("c");
    EXPECT_EQ(a->temporary_index, 1);
    EXPECT_EQ(c->temporary_index, 3);
    const int32_t inner = temporary_mark();
    // Releasing at the current height frees nothing but still returns the given value.
    EXPECT_EQ(release_temporaries(inner, 5), 5);
    EXPECT_EQ(temporary_mark(), inner);

    string_free(b);  // below the top: the stack keeps its height
    EXPECT_EQ(temporary_mark(), 4);
    EXPECT_EQ(temporary_stack.slots[2], FREE_STRING_SLOT);
    string_free(c);  // the top: the height drops past the freed slot as well
    EXPECT_EQ(temporary_mark(), 2);
    // Releasing to the outer mark frees a, the last live temporary, leaving heap and list empty.
    EXPECT_EQ(release_temporaries(mark, 9), 9);
    EXPECT_EQ(temporary_mark(), mark);
    EXPECT_EQ(heap_string_list.count, 0);
    EXPECT_EQ(string_heap.used, 0u);
}

// 70000 temporaries overflow the stack's start capacity once, doubling it, and need a second
// record block. Releasing them puts all 70000 records on the recycled stack, whose capacity has
// doubled as well.
TEST_F(Temporaries, StackDoublesWhenFullAndEmptiesAgain) {
    const int32_t mark = temporary_mark();
    for (int i = 0; i < 70000; ++i) string_temp_from_cstr("t");
    EXPECT_EQ(temporary_mark(), mark + 70000);
    EXPECT_EQ(temporary_stack.capacity, 2 * STRING_LIST_START_CAPACITY);
    EXPECT_EQ(string_record_pool.block_count, 2);
    release_temporaries(mark, 0);
    EXPECT_EQ(temporary_mark(), mark);
    EXPECT_EQ(string_record_pool.recycled_count, 70000);
    EXPECT_EQ(string_record_pool.recycled_capacity, 2 * STRING_RECORD_BLOCK);
}

TEST_F(Temporaries, CStringOfNothingIsEmpty) {
    // A null C string gives an empty read-only temporary, and a negative literal length below is
    // clamped to 0.
    RtString* s = string_temp_from_cstr(nullptr);
    EXPECT_EQ(s->length, 0);
    EXPECT_TRUE(s->is_read_only);
    EXPECT_EQ(string_equal(s, literal("")), -1);
    RtString* negative = string_temp_from_literal("abc", -3);
    EXPECT_EQ(negative->length, 0);
    const char* text =
        "\x81"
        "ber";
    // The length counts bytes up to the terminator, and the temporary points at the caller's text,
    // so that text must outlive it.
    RtString* counted = string_temp_from_cstr(text);
    EXPECT_EQ(counted->length, 4);
    EXPECT_EQ(counted->data, reinterpret_cast<const uint8_t*>(text)) << "literals are not copied";
}

using Records = StringTest;

// A permanent-area string carries a descriptor. After p and then t are freed, the next two records
// come back as t then p, with descriptor, permanent flag and list index cleared.
TEST_F(Records, RecycledRecordsComeBackFirstAndZeroed) {
    RtString* p = string_new_in_permanent_area(3, false);
    ASSERT_NE(p->descriptor, nullptr);
    RtString* t = heap_temporary("abc");
    string_free(p);
    string_free(t);
    RtString* again = string_temp_from_cstr("x");
    EXPECT_EQ(again, t) << "last recycled first";
    RtString* again2 = string_temp_from_cstr("y");
    EXPECT_EQ(again2, p);
    EXPECT_EQ(again2->descriptor, nullptr);
    EXPECT_EQ(again2->in_permanent_area, 0);
    EXPECT_EQ(again2->list_index, 0);
}

}  // namespace
