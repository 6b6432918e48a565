// The runtime's byte strings: pooled records, a compacting heap with 32 bytes of slack behind
// each new string, a permanent area inside the emulated memory, and a temporary stack that
// each statement releases down to its procedure's mark. Program thread only (after start-up).
#pragma once

#include <cstddef>
#include <cstdint>

struct RtString {
    uint8_t* data;
    int32_t length;
    uint8_t in_permanent_area;
    uint16_t* descriptor;  // permanent strings in the permanent area: length, offset
    int32_t descriptor_offset;
    int32_t list_index;
    uint8_t is_temporary;
    int32_t temporary_index;  // 0 = not registered
    uint8_t is_fixed;
    uint8_t is_read_only;
    void* field_binding;  // always none here
};

// Allocates the record pool, the heap, the lists and the temporary stack (static start state).
// Calling it again puts the whole string system back into that state; strings made before
// are gone.
void init_string_system();
// Sets up the permanent area in the (already zeroed) emulated memory.
void init_permanent_area();

RtString* string_new(int32_t length, bool temporary);
RtString* string_new_in_permanent_area(int32_t length, bool temporary);
RtString* string_temp_from_literal(const void* text, int32_t length);
RtString* string_temp_from_cstr(const char* text);
void string_free(RtString* s);
RtString* string_assign(RtString* destination, RtString* source);
RtString* string_concat(RtString* a, RtString* b);
// The current height of the temporary stack: a procedure's temporary mark.
int32_t temporary_mark();
int32_t release_temporaries(int32_t mark, int32_t value);
int32_t string_equal(const RtString* a, const RtString* b);
int32_t string_not_equal(const RtString* a, const RtString* b);
RtString* string_upper(RtString* s);
RtString* string_right(RtString* s, int32_t n);
RtString* string_mid(RtString* s, int32_t start, int32_t length, bool length_given);
RtString* string_ltrim(RtString* s);
RtString* string_from_int(int32_t value);
RtString* string_from_byte(uint32_t value);

// Sizes and start values.
constexpr int32_t STRING_RECORD_BLOCK = 65536;
constexpr int32_t STRING_LIST_START_CAPACITY = 65535;  // slots; the array has one entry more
constexpr size_t STRING_HEAP_START_SIZE = 1 << 20;
constexpr int32_t STRING_SLACK = 32;
constexpr size_t PERMANENT_AREA_OFFSET = 0x500;  // within the emulated memory
constexpr int32_t PERMANENT_AREA_SIZE = 65536;
constexpr int32_t PERMANENT_AREA_FIRST_USED = 256;

// A list of strings by slot; a free slot holds FREE_STRING_SLOT.
struct StringList {
    RtString** slots;
    int32_t count;
    int32_t capacity;      // slots usable before the list must be compacted or grown
    int32_t failure_code;  // the critical error raised when it cannot grow
};
inline RtString* const FREE_STRING_SLOT = reinterpret_cast<RtString*>(~uintptr_t{0});

struct StringHeap {
    uint8_t* start;
    size_t size;
    size_t used;
};

struct PermanentArea {
    uint8_t* start;  // offset 0x500 of the emulated memory
    int32_t used;
    int32_t descriptor_top;  // descriptors live from here to the area's end
};

struct TemporaryStack {
    RtString** slots;  // slot 0 is never used
    int32_t height;
    int32_t capacity;
};

struct StringRecordPool {
    RtString* block;  // the block fresh records come from
    int32_t block_used;
    RtString** recycled;
    int32_t recycled_count;
    int32_t recycled_capacity;
    RtString** blocks;  // every block ever allocated, so a reset can give them back
    int32_t block_count;
    int32_t block_capacity;
};

// The string system's state, one instance each. Readable by anyone (tests, the program's event
// procedure); changed only through the operations of this header.
extern StringRecordPool string_record_pool;
extern StringHeap string_heap;
extern StringList heap_string_list;
extern StringList permanent_string_list;
extern PermanentArea permanent_area;
extern TemporaryStack temporary_stack;

// Compaction, run by the operations above when an area or a list is full.
void compact_string_heap(size_t need);
void compact_string_list(StringList* list);
void compact_permanent_area(int32_t need);

// The position of the next permanent-string descriptor; the program's event procedure saves
// and restores it around its body.
int32_t permanent_descriptor_position();
void restore_permanent_descriptor_position(int32_t position);

// The variable storage pool (program variables).
struct VariablePool {
    uint8_t* start;  // the current block
    uint8_t* next;
    uint8_t* end;
};
extern VariablePool variable_pool;

void init_variable_pool(size_t size);
void* alloc_variable(size_t size);
uint8_t* variable_pool_position();
// Back to a saved position if it still lies in the current block, else to the block's start.
void restore_variable_pool_position(uint8_t* position);

// Scope records.
struct ScopeRecord {
    uint64_t serial;
    int32_t kind;
    void* pointer;
};
constexpr uint64_t FIRST_SCOPE_SERIAL = 0x40000000;
constexpr int32_t SCOPE_KIND_OWNS_POINTER = 1;
constexpr int32_t SCOPE_BLOCK_RECORDS = 10000;
constexpr int32_t SCOPE_FREE_START_CAPACITY = 1000;

// Puts the scope-record pool and the serial counter into their start state (done statically).
void init_scope_pool();
ScopeRecord* enter_scope(int32_t kind);
void leave_scope(ScopeRecord* record);

// Permanent strings made at start-up.
extern RtString* command_string;
extern RtString* empty_string;
