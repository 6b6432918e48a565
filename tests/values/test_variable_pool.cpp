/*
 * Checks the variable pool, a bump allocator that rounds each request up to 8 bytes and moves to a
 * new, larger block when one runs out, leaving old blocks and their contents in place. It also
 * checks scope records, which are handed out with rising serials and reused last returned first.
 * Leaving a scope zeroes the record's serial, and it frees the record's pointer only for the
 * owning kind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/process.h"
#include "values/rt_string.h"

namespace {

uint8_t* as_bytes(void* p) {
    return static_cast<uint8_t*>(p);
}

// Worked sizes: 4 rounds to 8, 9 to 16, and 0 to nothing, so the request after it starts at the
// same address.
TEST(VariablePool, RequestsAreRoundedToEightAndFollowEachOther) {
    init_variable_pool(1 << 20);
    uint8_t* a = as_bytes(alloc_variable(4));
    EXPECT_EQ(a, variable_pool.start);
    uint8_t* b = as_bytes(alloc_variable(4));
    EXPECT_EQ(b - a, 8);
    uint8_t* c = as_bytes(alloc_variable(9));
    uint8_t* d = as_bytes(alloc_variable(0));
    EXPECT_EQ(d - c, 16);
    EXPECT_EQ(as_bytes(alloc_variable(1)), d) << "an empty request takes no room";
}

TEST(VariablePool, AFullBlockStaysWhereItIsAndABiggerOneTakesOver) {
    init_variable_pool(64);
    uint8_t* first = variable_pool.start;
    uint8_t* a = as_bytes(alloc_variable(40));
    std::memset(a, 0x5A, 40);
    // 40 + 24 ends exactly at the 64-byte block's end, yet a new block is taken, sized here as the
    // request plus twice the old block size.
    uint8_t* b = as_bytes(alloc_variable(24));  // reaches the end exactly
    EXPECT_NE(variable_pool.start, first);
    EXPECT_EQ(b, variable_pool.start) << "taken at the new block's start";
    EXPECT_EQ(variable_pool.end - variable_pool.start, 24 + 2 * 64);
    EXPECT_EQ(variable_pool.next, b + 24);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(a[i], 0x5A) << "old variables stay valid";
    uint8_t* c = as_bytes(alloc_variable(8));
    EXPECT_EQ(c, b + 24);
}

// A saved position is kept only if it lies in the current block; once the pool has moved on,
// restoring resets next to the new block's start.
TEST(VariablePool, SavedPositionIsRestoredOnlyInsideTheCurrentBlock) {
    init_variable_pool(256);
    alloc_variable(16);
    uint8_t* saved = variable_pool_position();
    alloc_variable(32);
    restore_variable_pool_position(saved);
    EXPECT_EQ(variable_pool.next, saved);

    alloc_variable(1000);  // a new block
    restore_variable_pool_position(saved);
    EXPECT_EQ(variable_pool.next, variable_pool.start);
}

TEST(ScopeRecords, SerialsCountUpFromTheStartValue) {
    // Resets the serial counter; each entry takes the next serial.
    init_scope_pool();
    ScopeRecord* a = enter_scope(3);
    ScopeRecord* b = enter_scope(2);
    EXPECT_EQ(a->serial, 1073741824u);
    EXPECT_EQ(a->kind, 3);
    EXPECT_EQ(b->serial, 1073741825u);
    EXPECT_NE(a, b);
    leave_scope(b);
    EXPECT_EQ(b->serial, 0u);
    ScopeRecord* c = enter_scope(3);
    EXPECT_EQ(c, b) << "returned records are reused";
    EXPECT_EQ(c->serial, 1073741826u) << "but never with an old serial";
}

TEST(ScopeRecords, TheFirstSerialOfAProcess) {
    // The threadsafe style re-runs the test binary, so the serial is read in a process that never
    // called init_scope_pool.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a copy of this one
    EXPECT_EXIT(exit_process(enter_scope(3)->serial == FIRST_SCOPE_SERIAL ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

// leave_scope frees and clears the pointer only for SCOPE_KIND_OWNS_POINTER; other kinds leave it
// as it was.
TEST(ScopeRecords, OnlyKindOneOwnsItsPointer) {
    init_scope_pool();
    int local = 0;
    ScopeRecord* borrowed = enter_scope(3);
    borrowed->pointer = &local;
    leave_scope(borrowed);  // freeing a stack address here would crash
    EXPECT_EQ(borrowed->pointer, &local);

    ScopeRecord* owner = enter_scope(SCOPE_KIND_OWNS_POINTER);
    EXPECT_EQ(owner->pointer, nullptr);
    owner->pointer = std::malloc(64);
    leave_scope(owner);
    EXPECT_EQ(owner->pointer, nullptr);
}

TEST(ScopeRecords, ManyActivationsSpanBlocksAndComeBackLastReturnedFirst) {
    init_scope_pool();
    std::vector<ScopeRecord*> records;
    // Serials stay consecutive across all 25000 records.
    for (int i = 0; i < 25000; ++i) records.push_back(enter_scope(3));
    for (int i = 0; i < 25000; ++i) {
        ASSERT_EQ(records[i]->serial, FIRST_SCOPE_SERIAL + i);
        if (i > 0) {
            ASSERT_NE(records[i], records[i - 1]);
        }
    }
    for (ScopeRecord* r : records) leave_scope(r);
    // Records come back in reverse order of return, each with a serial after all 25000 earlier
    // ones.
    for (int i = 24999; i >= 0; --i) {
        ScopeRecord* again = enter_scope(3);
        ASSERT_EQ(again, records[i]);
        ASSERT_EQ(again->serial, FIRST_SCOPE_SERIAL + 25000 + (24999 - i));
    }
}

}  // namespace
