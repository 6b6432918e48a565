// Scope records: one per activation of a program procedure, each with a serial number that is
// never handed out twice. Records are reused last-returned first; fresh ones come from blocks
// that are never freed while the process runs.
#include <cstdlib>

#include "values/rt_string.h"
#include "values/string_internal.h"

namespace {

// No code of its own is set aside for this pool; it shares the one of the program's storage.
constexpr int32_t ERROR_SCOPE_POOL = 504;

struct ScopePool {
    ScopeRecord** free_records;
    int32_t free_count;
    int32_t free_capacity;
    ScopeRecord* block;
    int32_t block_used;
    ScopeRecord** blocks;  // every block, so that a new start can give them back
    int32_t block_count;
    int32_t block_capacity;
    uint64_t next_serial;
};

ScopePool scope_pool{};

template <typename T>
void grow_array(T** array, int32_t* capacity, int32_t first_capacity) {
    int32_t grown = *capacity ? *capacity : first_capacity;
    if (*capacity) {
        if (grown > INT32_MAX / 2) fail_with_critical_error(ERROR_SCOPE_POOL);
        grown *= 2;
    }
    void* p = std::realloc(*array, sizeof(T) * static_cast<size_t>(grown));
    if (!p) fail_with_critical_error(ERROR_SCOPE_POOL);
    *array = static_cast<T*>(p);
    *capacity = grown;
}

void add_scope_block() {
    ScopePool& pool = scope_pool;
    if (pool.block_count == pool.block_capacity) grow_array(&pool.blocks, &pool.block_capacity, 16);
    auto* block = static_cast<ScopeRecord*>(std::calloc(SCOPE_BLOCK_RECORDS, sizeof(ScopeRecord)));
    if (!block) fail_with_critical_error(ERROR_SCOPE_POOL);
    pool.blocks[pool.block_count++] = block;
    pool.block = block;
    pool.block_used = 0;
}

[[maybe_unused]] const bool scope_pool_ready = (init_scope_pool(), true);

}  // namespace

void init_scope_pool() {
    ScopePool& pool = scope_pool;
    for (int32_t i = 0; i < pool.block_count; ++i) std::free(pool.blocks[i]);
    std::free(pool.blocks);
    std::free(pool.free_records);
    pool = ScopePool{};
    grow_array(&pool.free_records, &pool.free_capacity, SCOPE_FREE_START_CAPACITY);
    add_scope_block();
    pool.next_serial = FIRST_SCOPE_SERIAL;
}

ScopeRecord* enter_scope(int32_t kind) {
    ScopePool& pool = scope_pool;
    ScopeRecord* record;
    if (pool.free_count > 0) {
        record = pool.free_records[--pool.free_count];
    } else {
        if (pool.block_used == SCOPE_BLOCK_RECORDS) add_scope_block();
        record = &pool.block[pool.block_used++];
    }
    record->serial = pool.next_serial++;
    record->kind = kind;
    record->pointer = nullptr;
    return record;
}

void leave_scope(ScopeRecord* record) {
    ScopePool& pool = scope_pool;
    record->serial = 0;
    if (record->kind == SCOPE_KIND_OWNS_POINTER) {
        std::free(record->pointer);
        record->pointer = nullptr;
    }
    if (pool.free_count == pool.free_capacity)
        grow_array(&pool.free_records, &pool.free_capacity, SCOPE_FREE_START_CAPACITY);
    pool.free_records[pool.free_count++] = record;
}
