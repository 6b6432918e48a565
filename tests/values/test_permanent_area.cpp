/*
 * Tests the permanent string area inside the emulated conventional memory. String text is laid out
 * upward from offset 256, and each non-temporary string gets a 4-byte descriptor, written downward
 * from the descriptor top. The helpers read those descriptors and bytes straight from memory. Each
 * test then checks that the runtime's string records and the emulated memory still agree after
 * creating, assigning, freeing, compacting and restoring the descriptor position.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "values/rt_string.h"
#include "values/string_fixture.h"

namespace {

using PermanentStrings = StringTest;

// The descriptor as the emulated memory holds it: 16-bit length, 16-bit offset, little-endian.
struct Descriptor {
    uint16_t length;
    uint16_t offset;
};

// Builds each 16-bit field from two bytes, low byte first, so the check does not depend on the
// host's byte order; top is an offset within the permanent area.
Descriptor descriptor_at(int32_t top) {
    const uint8_t* p = conventional_memory + PERMANENT_AREA_OFFSET + top;
    return {static_cast<uint16_t>(p[0] | p[1] << 8), static_cast<uint16_t>(p[2] | p[3] << 8)};
}

std::string memory_text(int32_t offset, size_t length) {
    return std::string(
        reinterpret_cast<const char*>(conventional_memory + PERMANENT_AREA_OFFSET + offset),
        length);
}

// Starts from an empty string and then assigns, so the text arrives through the same growth path a
// program variable uses rather than through a sized allocation.
RtString* permanent_variable(const std::string& text) {
    RtString* s = string_new_in_permanent_area(0, false);
    string_assign(s, literal(text));
    return s;
}

TEST_F(PermanentStrings, StartStateAndTheEmptyString) {
    // Fills the top 8 bytes of the area with a non-zero pattern first, so the zero check after
    // init shows that init clears them rather than finding memory that was already zero.
    std::memset(conventional_memory + PERMANENT_AREA_OFFSET + 65528, 0xEE, 8);
    init_permanent_area();
    EXPECT_EQ(permanent_area.used, 256);
    EXPECT_EQ(permanent_area.descriptor_top, 65528);
    EXPECT_EQ(memory_text(65528, 8), std::string(8, '\0'));

    RtString* empty = string_new_in_permanent_area(0, false);
    EXPECT_TRUE(empty->in_permanent_area);
    EXPECT_EQ(area_offset(empty), 256);
    // The first descriptor sits 4 bytes below the starting top: 65528 - 4 = 65524.
    EXPECT_EQ(empty->descriptor_offset, 65524);
    EXPECT_EQ(permanent_descriptor_position(), 65524);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(empty->descriptor),
              conventional_memory + PERMANENT_AREA_OFFSET + 65524);
    Descriptor d = descriptor_at(65524);
    EXPECT_EQ(d.length, 0);
    EXPECT_EQ(d.offset, 256);
    EXPECT_EQ(permanent_string_list.count, 1);
}

TEST_F(PermanentStrings, AssignmentsKeepTheDescriptorsUpToDate) {
    RtString* p = permanent_variable("HELLO");
    EXPECT_EQ(area_offset(p), 256) << "the last string grows in place";
    EXPECT_EQ(permanent_area.used, 261);
    EXPECT_EQ(memory_text(256, 5), "HELLO");
    Descriptor d = descriptor_at(p->descriptor_offset);
    EXPECT_EQ(d.length, 5);
    EXPECT_EQ(d.offset, 256);

    RtString* q = string_new_in_permanent_area(0, false);
    EXPECT_EQ(area_offset(q), 261);
    string_assign(p, literal("HELLO WORLD"));  // q is in the way: p moves to the end
    // The end is 261, which is also the offset of the empty q, and used becomes 261 + 11 = 272.
    EXPECT_EQ(area_offset(p), 261);
    EXPECT_EQ(permanent_area.used, 272);
    d = descriptor_at(p->descriptor_offset);
    EXPECT_EQ(d.length, 11);
    EXPECT_EQ(d.offset, 261);
    EXPECT_EQ(memory_text(261, 11), "HELLO WORLD");

    // Shrinking keeps the text at its offset and only rewrites the descriptor's length.
    string_assign(p, literal("HI"));
    d = descriptor_at(p->descriptor_offset);
    EXPECT_EQ(d.length, 2);
    EXPECT_EQ(d.offset, 261);
}

TEST_F(PermanentStrings, CompactionMovesStringsDownAndRewritesDescriptors) {
    RtString* a = permanent_variable(std::string(20000, 'a'));
    RtString* b = permanent_variable(std::string(20000, 'b'));
    RtString* c = permanent_variable(std::string(20000, 'c'));
    EXPECT_EQ(permanent_area.used, 60256);
    string_free(b);

    // After 60256 used bytes, 10000 more pass the 65536-byte area, so the area is compacted. c
    // moves down over b's gap, and d follows at 256 + 20000 + 20000 = 40256.
    RtString* d = string_new_in_permanent_area(10000, false);
    EXPECT_EQ(area_offset(a), 256);
    EXPECT_EQ(area_offset(c), 20256);
    EXPECT_EQ(area_offset(d), 40256);
    EXPECT_EQ(permanent_area.used, 50256);
    EXPECT_EQ(memory_text(20256, 20000), std::string(20000, 'c'));
    Descriptor dc = descriptor_at(c->descriptor_offset);
    EXPECT_EQ(dc.length, 20000);
    EXPECT_EQ(dc.offset, 20256);
    Descriptor dd = descriptor_at(d->descriptor_offset);
    EXPECT_EQ(dd.length, 10000);
    EXPECT_EQ(dd.offset, 40256);
}

TEST_F(PermanentStrings, FreedSlotsAfterTheLastLiveStringAreDroppedWhenItGrows) {
    RtString* a = permanent_variable("a");
    RtString* b = permanent_variable("b");
    RtString* c = permanent_variable("c");
    string_free(b);
    string_free(c);  // only the last slot is given back
    ASSERT_EQ(permanent_string_list.count, 2);

    // With b and c freed, a is the last live string. It therefore extends over their bytes, and
    // b's freed slot is dropped from the list.
    string_assign(a, literal("grown"));
    EXPECT_EQ(permanent_string_list.count, 1);
    EXPECT_EQ(area_offset(a), 256) << "grown in place over the freed strings";
    EXPECT_EQ(permanent_area.used, 261);
    EXPECT_EQ(memory_text(256, 5), "grown");
}

TEST_F(PermanentStrings, TemporariesHaveNoDescriptorAndCanBeTakenOver) {
    const int32_t top = permanent_descriptor_position();
    RtString* t = string_new_in_permanent_area(3, true);
    EXPECT_EQ(t->descriptor, nullptr);
    EXPECT_EQ(permanent_descriptor_position(), top);
    std::memcpy(t->data, "xyz", 3);

    RtString* v = string_new_in_permanent_area(0, false);
    uint8_t* storage = t->data;
    // v takes over t's storage instead of copying it, and only v gets a descriptor, at the text's
    // offset of 256.
    string_assign(v, t);
    EXPECT_EQ(v->data, storage);
    Descriptor d = descriptor_at(v->descriptor_offset);
    EXPECT_EQ(d.length, 3);
    EXPECT_EQ(d.offset, 256);
}

TEST_F(PermanentStrings, DescriptorPositionCanBeRestored) {
    const int32_t saved = permanent_descriptor_position();
    string_new_in_permanent_area(0, false);
    // Each non-temporary string takes 4 bytes of descriptor space.
    EXPECT_EQ(permanent_descriptor_position(), saved - 4);
    restore_permanent_descriptor_position(saved);
    EXPECT_EQ(permanent_area.descriptor_top, saved);
}

}  // namespace
