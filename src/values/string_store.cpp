// The string system's shared state, its start state, the record pool and the temporary stack.
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "platform/process.h"
#include "values/rt_string.h"
#include "values/string_internal.h"

// The state starts zeroed; init_string_system, run during static initialization below, gives it
// its start values.
StringRecordPool string_record_pool{};
StringHeap string_heap{};
StringList heap_string_list{};
StringList permanent_string_list{};
PermanentArea permanent_area{};
TemporaryStack temporary_stack{};
RtString* command_string = nullptr;
RtString* empty_string = nullptr;

namespace {

constexpr int32_t ERROR_RECORD_POOL = 508;
constexpr int32_t ERROR_PERMANENT_LIST = 509;
constexpr int32_t ERROR_HEAP_LIST = 510;
constexpr int32_t ERROR_TEMPORARY_STACK = 511;
constexpr int32_t ERROR_HEAP = 512;

// Doubles a capacity counted in slots; false when the result would not fit in 32 bits.
bool double_capacity(int32_t* capacity) {
    // The limit leaves room for the extra slot that lists and the temporary stack allocate:
    // capacity 1073741822 doubles to 2147483644, and +1 still fits in int32_t.
    if (*capacity > INT32_MAX / 2 - 1) return false;
    *capacity *= 2;
    return true;
}

}  // namespace

// The block array starts at 16 entries and then doubles. Earlier blocks stay allocated, so records
// already handed out stay valid. calloc zeroes the block, which take_ready_string_record relies on
// when it hands out fresh records without clearing them.
void add_string_record_block() {
    StringRecordPool& pool = string_record_pool;
    if (pool.block_count == pool.block_capacity) {
        int32_t capacity = pool.block_capacity ? pool.block_capacity : 16;
        if (pool.block_capacity && !double_capacity(&capacity))
            fail_with_critical_error(ERROR_RECORD_POOL);
        void* blocks = std::realloc(pool.blocks, sizeof(RtString*) * capacity);
        if (!blocks) fail_with_critical_error(ERROR_RECORD_POOL);
        pool.blocks = static_cast<RtString**>(blocks);
        pool.block_capacity = capacity;
    }
    auto* block = static_cast<RtString*>(std::calloc(STRING_RECORD_BLOCK, sizeof(RtString)));
    if (!block) fail_with_critical_error(ERROR_RECORD_POOL);
    pool.blocks[pool.block_count++] = block;
    pool.block = block;
    pool.block_used = 0;
}

namespace {

// Frees every block and the recycled stack. The recycled stack restarts with room for one block's
// worth of records, and a first block is allocated.
void reset_record_pool() {
    StringRecordPool& pool = string_record_pool;
    for (int32_t i = 0; i < pool.block_count; ++i) std::free(pool.blocks[i]);
    std::free(pool.blocks);
    std::free(pool.recycled);
    pool = StringRecordPool{};
    pool.recycled_capacity = STRING_RECORD_BLOCK;
    pool.recycled = static_cast<RtString**>(std::malloc(sizeof(RtString*) * STRING_RECORD_BLOCK));
    if (!pool.recycled) fail_with_critical_error(ERROR_RECORD_POOL);
    add_string_record_block();
}

void reset_list(StringList* list, int32_t failure_code) {
    std::free(list->slots);
    *list = StringList{};
    list->capacity = STRING_LIST_START_CAPACITY;
    list->failure_code = failure_code;
    // One slot beyond capacity: string_list_has_room accepts count == capacity, so a push may
    // write slots[capacity].
    list->slots = static_cast<RtString**>(std::calloc(list->capacity + 1, sizeof(RtString*)));
    if (!list->slots) fail_with_critical_error(failure_code);
}

// The pools exist before any code of the program runs.
[[maybe_unused]] const bool string_system_ready = (init_string_system(), true);

}  // namespace

// exit_process follows, so this function cannot return even if raise_error does.
void fail_with_critical_error(int32_t code) {
    raise_error(code);  // shows the box and ends the process for every critical code
    exit_process(0);
}

void init_string_system() {
    reset_record_pool();

    // The heap's bytes are not cleared; only the used count says what is in use.
    std::free(string_heap.start);
    string_heap = StringHeap{};
    string_heap.start = static_cast<uint8_t*>(std::malloc(STRING_HEAP_START_SIZE));
    if (!string_heap.start) fail_with_critical_error(ERROR_HEAP);
    string_heap.size = STRING_HEAP_START_SIZE;

    reset_list(&heap_string_list, ERROR_HEAP_LIST);
    reset_list(&permanent_string_list, ERROR_PERMANENT_LIST);

    // Same capacity + 1 layout as the lists, because temporary_stack_has_room also uses <=.
    std::free(temporary_stack.slots);
    temporary_stack = TemporaryStack{};
    temporary_stack.capacity = STRING_LIST_START_CAPACITY;
    temporary_stack.slots =
        static_cast<RtString**>(std::calloc(temporary_stack.capacity + 1, sizeof(RtString*)));
    if (!temporary_stack.slots) fail_with_critical_error(ERROR_TEMPORARY_STACK);
    // Height starts at 1 because slot 0 is never used; a temporary_index of 0 therefore means not
    // registered.
    temporary_stack.height = 1;

    permanent_area.start = conventional_memory + PERMANENT_AREA_OFFSET;
    permanent_area.used = PERMANENT_AREA_FIRST_USED;
    // Here descriptors may reach the area's end; init_permanent_area later reserves the top 8
    // bytes.
    permanent_area.descriptor_top = PERMANENT_AREA_SIZE;
    // The records these pointed to were freed by reset_record_pool, so they are cleared.
    command_string = nullptr;
    empty_string = nullptr;
}

void init_permanent_area() {
    // The top 8 bytes stay zero: nothing ever lives there.
    permanent_area.start = conventional_memory + PERMANENT_AREA_OFFSET;
    permanent_area.used = PERMANENT_AREA_FIRST_USED;
    // Descriptors grow downward from 8 bytes below the end; the memset zeroes those 8 bytes.
    permanent_area.descriptor_top = PERMANENT_AREA_SIZE - 8;
    std::memset(permanent_area.start + permanent_area.descriptor_top, 0, 8);
}

void grow_recycled_record_stack() {
    StringRecordPool& pool = string_record_pool;
    int32_t capacity = pool.recycled_capacity;
    // No extra slot here: recycled_stack_has_room uses a strict <.
    if (!double_capacity(&capacity)) fail_with_critical_error(ERROR_RECORD_POOL);
    void* grown = std::realloc(pool.recycled, sizeof(RtString*) * capacity);
    if (!grown) fail_with_critical_error(ERROR_RECORD_POOL);
    pool.recycled = static_cast<RtString**>(grown);
    pool.recycled_capacity = capacity;
}

void grow_temporary_stack() {
    TemporaryStack& stack = temporary_stack;
    int32_t capacity = stack.capacity;
    if (!double_capacity(&capacity)) fail_with_critical_error(ERROR_TEMPORARY_STACK);
    void* grown = std::realloc(stack.slots, sizeof(RtString*) * (capacity + 1));
    if (!grown) fail_with_critical_error(ERROR_TEMPORARY_STACK);
    stack.slots = static_cast<RtString**>(grown);
    stack.capacity = capacity;
}

int32_t temporary_mark() {
    return temporary_stack.height;
}

namespace {

// Pops from the top and frees every slot that is not FREE_STRING_SLOT. With height 7 and mark 4,
// it frees slots 6, 5 and 4 and leaves the height at 4.
[[gnu::noinline]] void release_temporaries_above(int32_t mark) {
    // Slot 0 is never a string: a mark below 1 releases down to 1.
    if (mark < 1) mark = 1;
    TemporaryStack& stack = temporary_stack;
    while (stack.height > mark) {
        stack.height -= 1;
        RtString* s = stack.slots[stack.height];
        if (s != FREE_STRING_SLOT) string_free(s);
    }
}

}  // namespace

// The mark and height test runs first, so the call is made only when something lies above both the
// mark and slot 0. value is passed back unchanged.
int32_t release_temporaries(int32_t mark, int32_t value) {
    if (temporary_stack.height > mark && temporary_stack.height > 1)
        release_temporaries_above(mark);
    return value;
}

// Squeezes FREE_STRING_SLOT entries out, keeping order and updating list_index. It grows only when
// the live entries fill at least half the capacity: with capacity 65535, 40000 live doubles it to
// 131070, while 30000 live leaves 35535 free slots.
void compact_string_list(StringList* list) {
    int32_t live = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        RtString* s = list->slots[i];
        if (s == FREE_STRING_SLOT) continue;
        if (i != live) {
            list->slots[live] = s;
            s->list_index = live;
        }
        ++live;
    }
    list->count = live;
    if (static_cast<int64_t>(live) * 2 < list->capacity) return;
    int32_t capacity = list->capacity;
    if (!double_capacity(&capacity)) fail_with_critical_error(list->failure_code);
    void* grown = std::realloc(list->slots, sizeof(RtString*) * (capacity + 1));
    if (!grown) fail_with_critical_error(list->failure_code);
    list->slots = static_cast<RtString**>(grown);
    list->capacity = capacity;
}
