// Building blocks shared by the string operations; not for use outside src/values.
#pragma once

#include <cstdint>

#include "values/rt_string.h"

// Raises a critical error; these end the process, so this never returns.
[[noreturn]] void fail_with_critical_error(int32_t code);

// The rare halves of the helpers below: a new record block, more room on a stack.
void add_string_record_block();
void grow_recycled_record_stack();
void grow_temporary_stack();

// Whether a pool, stack or list has room right now. When everything an operation needs has
// room it runs straight through without calling anything, which is what the statement pattern
// meets almost always; otherwise it takes its general path, which compacts or grows first.
inline bool string_record_ready() {
    return string_record_pool.recycled_count > 0 ||
           string_record_pool.block_used < STRING_RECORD_BLOCK;
}
inline bool recycled_stack_has_room() {
    return string_record_pool.recycled_count < string_record_pool.recycled_capacity;
}
inline bool temporary_stack_has_room() {
    return temporary_stack.height <= temporary_stack.capacity;
}
inline bool string_list_has_room(const StringList& list) {
    return list.count <= list.capacity;
}

// A zeroed record when string_record_ready(): the last recycled one, else a fresh one.
inline RtString* take_ready_string_record() {
    StringRecordPool& pool = string_record_pool;
    if (pool.recycled_count > 0) {
        RtString* s = pool.recycled[--pool.recycled_count];
        *s = RtString{};
        return s;
    }
    return &pool.block[pool.block_used++];  // blocks start zeroed
}

inline RtString* take_string_record() {
    if (!string_record_ready()) add_string_record_block();
    return take_ready_string_record();
}

inline void recycle_string_record(RtString* s) {
    if (!recycled_stack_has_room()) [[unlikely]]
        grow_recycled_record_stack();
    string_record_pool.recycled[string_record_pool.recycled_count++] = s;
}

// Puts s on the temporary stack, which must have room.
inline void push_temporary(RtString* s) {
    TemporaryStack& stack = temporary_stack;
    s->temporary_index = stack.height;
    stack.slots[stack.height++] = s;
    s->is_temporary = 1;
}

inline void register_temporary(RtString* s) {
    if (!temporary_stack_has_room()) grow_temporary_stack();
    push_temporary(s);
}

// Puts s into the list's next slot, which must exist.
inline void push_to_string_list(StringList* list, RtString* s) {
    s->list_index = list->count;
    list->slots[list->count++] = s;
}

// The same, compacting or growing the list first when it is full.
inline void append_to_string_list(StringList* list, RtString* s) {
    if (!string_list_has_room(*list)) compact_string_list(list);
    push_to_string_list(list, s);
}

// Tested byte by byte on purpose: a flag is often read right after it was stored on its own,
// and one wider read across two flags would have to wait for that store to complete.
inline bool is_fixed_or_read_only(const RtString* s) {
    return (s->is_fixed | s->is_read_only) != 0;
}
// Heap strings are the ones in the heap string list.
inline bool owns_heap_storage(const RtString* s) {
    return (s->is_fixed | s->is_read_only | s->in_permanent_area) == 0;
}
// A temporary that owns heap storage: an operation consuming it may change and return it.
inline bool is_reusable_in_place(const RtString* s) {
    return s->is_temporary && owns_heap_storage(s);
}
inline void write_descriptor(RtString* s) {
    if (!s->descriptor) return;
    s->descriptor[0] = static_cast<uint16_t>(s->length);
    s->descriptor[1] = static_cast<uint16_t>(s->data - permanent_area.start);
}
