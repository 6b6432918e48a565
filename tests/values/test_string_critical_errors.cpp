// Exhausted string and variable storage ends the process with a critical "Out of memory" box.
// Each case runs in a child process; allocation failures are provoked by capping the child's
// address space just above what it already uses.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "values/rt_string.h"
#include "values/string_fixture.h"

namespace {

using CriticalErrors = StringTest;

// Builds the death-test regex for the box: brackets and bar are escaped, and the shown number is
// the code minus 500, so 512 appears as #12.
std::string box_for(int code) {
    return "BOX\\[Critical Error #" + std::to_string(code - 500) + "\\|Out of memory\\|";
}

// Leaves a little room for small allocations; anything of half a megabyte or more fails.
void cap_address_space() {
    // The first field of /proc/self/statm is the process's total size in pages, taken here as 4096
    // bytes each; the limit adds 256 KiB on top.
    unsigned long pages = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    // Aborting kills the child by a signal rather than exit code 0, so the death test fails
    // instead of passing by accident.
    if (!f || std::fscanf(f, "%lu", &pages) != 1) std::abort();
    std::fclose(f);
    rlim_t limit = static_cast<rlim_t>(pages) * 4096 + 256 * 1024;
    // Soft and hard limits are both set, so an unprivileged child cannot raise the cap again.
    rlimit r{limit, limit};
    if (setrlimit(RLIMIT_AS, &r) != 0) std::abort();
}

#ifdef FLYBY_SANITIZED
#define SKIP_WHEN_ADDRESS_SPACE_CANNOT_BE_CAPPED() \
    GTEST_SKIP() << "sanitizers reserve far more address space than the cap allows"
#else
#define SKIP_WHEN_ADDRESS_SPACE_CANNOT_BE_CAPPED() (void)0
#endif

// Each request is impossible on its face, so no address-space cap is needed.
TEST_F(CriticalErrors, UnsatisfiableLengths) {
    EXPECT_EXIT(string_new(-1, true), ::testing::ExitedWithCode(0), box_for(512));
    EXPECT_EXIT(string_new_in_permanent_area(-5, false), ::testing::ExitedWithCode(0),
                box_for(513));
    EXPECT_EXIT(string_new_in_permanent_area(70000, false), ::testing::ExitedWithCode(0),
                box_for(513));
    EXPECT_EXIT(alloc_variable(SIZE_MAX), ::testing::ExitedWithCode(0), box_for(504));
}

// The 40000-byte assignment cannot fit beside the 30000-byte string even after compaction, so it
// ends the process.
TEST_F(CriticalErrors, PermanentAreaFullEvenAfterCompaction) {
    EXPECT_EXIT(
        {
            string_new_in_permanent_area(30000, false);
            RtString* b = string_new_in_permanent_area(10000, false);
            string_assign(b, literal(std::string(40000, 'x')));
        },
        ::testing::ExitedWithCode(0), box_for(513));
}

TEST_F(CriticalErrors, DescriptorBelowTheUsedMark) {
    // Fills the area exactly up to the descriptors; the new descriptor has no room left.
    EXPECT_EXIT(
        string_new_in_permanent_area(permanent_area.descriptor_top - permanent_area.used, false),
        ::testing::ExitedWithCode(0), box_for(514));
}

TEST_F(CriticalErrors, HeapCannotGrow) {
    SKIP_WHEN_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    EXPECT_EXIT(
        {
            cap_address_space();
            string_new(64 << 20, false);
        },
        ::testing::ExitedWithCode(0), box_for(512));
}

// Uses up exactly one record block with live temporaries, so the next record needs a new block
// under the cap.
TEST_F(CriticalErrors, NoNewRecordBlock) {
    SKIP_WHEN_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    EXPECT_EXIT(
        {
            for (int i = 0; i < STRING_RECORD_BLOCK; ++i) string_temp_from_cstr("r");
            cap_address_space();
            string_temp_from_cstr("one too many");
        },
        ::testing::ExitedWithCode(0), box_for(508));
}

// One more than a block keeps two blocks of records live; releasing them all must grow the
// recycled-record stack, which fails under the cap with the same code as a missing block.
TEST_F(CriticalErrors, RecycledRecordStackCannotGrow) {
    SKIP_WHEN_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    EXPECT_EXIT(
        {
            int32_t mark = temporary_mark();
            for (int i = 0; i <= STRING_RECORD_BLOCK; ++i) string_temp_from_cstr("r");
            cap_address_space();
            release_temporaries(mark, 0);
        },
        ::testing::ExitedWithCode(0), box_for(508));
}

// Fills the temporary stack to its start capacity, so the next push must grow it.
TEST_F(CriticalErrors, TemporaryStackCannotGrow) {
    SKIP_WHEN_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    EXPECT_EXIT(
        {
            for (int i = 0; i < STRING_LIST_START_CAPACITY; ++i) string_temp_from_cstr("t");
            cap_address_space();
            string_temp_from_cstr("t");
        },
        ::testing::ExitedWithCode(0), box_for(511));
}

// A recycled record for the next string, so that only the list has to grow.
void keep_a_record_ready() {
    string_free(string_temp_from_cstr("spare"));
}

// One past the start capacity still fits, as MostlyLiveListDoubles shows, so the next string
// forces the list to grow; the ready record keeps the record pool from being the allocation that
// fails.
TEST_F(CriticalErrors, HeapListCannotGrow) {
    SKIP_WHEN_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    EXPECT_EXIT(
        {
            for (int i = 0; i <= STRING_LIST_START_CAPACITY; ++i) string_new(0, false);
            keep_a_record_ready();
            cap_address_space();
            string_new(0, false);
        },
        ::testing::ExitedWithCode(0), box_for(510));
}

// The same setup for permanent-area strings, whose list reports its own code.
TEST_F(CriticalErrors, PermanentListCannotGrow) {
    SKIP_WHEN_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    EXPECT_EXIT(
        {
            for (int i = 0; i <= STRING_LIST_START_CAPACITY; ++i)
                string_new_in_permanent_area(0, true);
            keep_a_record_ready();
            cap_address_space();
            string_new_in_permanent_area(0, true);
        },
        ::testing::ExitedWithCode(0), box_for(509));
}

// A 1 MiB request does not fit a 1 MiB pool, so a new block of at least that size is needed, far
// beyond the cap.
TEST_F(CriticalErrors, VariablePoolCannotGrow) {
    SKIP_WHEN_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    EXPECT_EXIT(
        {
            init_variable_pool(1 << 20);
            cap_address_space();
            alloc_variable(1 << 20);
        },
        ::testing::ExitedWithCode(0), box_for(504));
}

}  // namespace
