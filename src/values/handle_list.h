// Handle lists: fixed-size items addressed by 1-based handles that are reused last-freed
// first. Items never move, so an item pointer stays valid while its handle is in use. A
// locked list lets several threads add and remove items; lookups never lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

constexpr int HANDLE_LIST_MAX_BLOCKS = 63;

struct HandleList {
    uint32_t item_size;
    uint32_t slot_size;  // item size + 4: the item followed by its 32-bit trailer
    // The trailer starts at the item size rounded up to 4, so that it is aligned for its
    // atomic loads and stores whatever the item size.
    uint32_t trailer_offset;
    uint32_t stride;  // trailer end rounded up to 8 so that every item is aligned
    uint8_t* current_block;
    uint32_t used_in_block;
    uint32_t block_capacity;
    uint32_t* free_stack;
    uint32_t* previous_free_stack;
    uint32_t free_count;
    uint32_t free_capacity;
    void* blocks[HANDLE_LIST_MAX_BLOCKS + 1];  // entries 1 ... block_count
    uint32_t block_count;
    std::atomic<void**> index;  // item address by handle, entries 0 ... index_capacity
    void** previous_index;
    // Every index before the previous one. A reader may hold an index pointer across any
    // number of growths, so no index is ever freed while the list lives; together they take
    // less room than the current index.
    void** retired_indexes[32];
    uint32_t retired_count;
    std::atomic<uint32_t> last_handle;
    uint32_t index_capacity;
    std::mutex* add_lock;  // locked lists only
    std::mutex* free_lock;
};

HandleList* new_handle_list(uint32_t item_size);
HandleList* new_locked_handle_list(uint32_t item_size);
// The new handle (>= 1) with a zeroed item; 0 when memory for a new block is exhausted
// (after the two alerts).
int32_t list_add(HandleList* list);
// -1 when the handle was in use and is now free, 0 otherwise.
int32_t list_remove(HandleList* list, int32_t handle);
// The item, or nullptr for a handle <= 0, above the last handle, or free.
void* list_item(HandleList* list, int32_t handle);
int32_t list_handle_of(HandleList* list, const void* item);
