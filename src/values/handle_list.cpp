/*
 * Keeps fixed-size items in blocks that never move, and maps each handle to its item through an
 * index array that is swapped atomically when it grows. Each item carries a 32-bit trailer holding
 * its own handle, or 0 once freed. list_item and list_remove use it to tell free handles from live
 * ones, and list_handle_of uses it to map an item back to its handle. list_add reuses the most
 * recently freed handle before handing out last_handle + 1. Writers take the optional locks, while
 * list_item reads only last_handle, the index pointer and the trailer through acquire loads.
 */
#include "values/handle_list.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/errors.h"

namespace {

uint32_t* trailer_of(const HandleList* list, void* item) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(item) + list->trailer_offset);
}

uint32_t load_trailer(const HandleList* list, void* item) {
    return std::atomic_ref<uint32_t>(*trailer_of(list, item)).load(std::memory_order_acquire);
}

void store_trailer(const HandleList* list, void* item, uint32_t value) {
    std::atomic_ref<uint32_t>(*trailer_of(list, item)).store(value, std::memory_order_release);
}

void report_block_failure(const HandleList* list) {
    show_alert("list_add: failed to allocate new buffer, structure size:");
    show_alert_number(static_cast<int32_t>(list->slot_size));
}

HandleList* make_list(uint32_t item_size) {
    auto* list = new HandleList();
    list->item_size = item_size;
    list->slot_size = item_size + 4;
    // For example, item_size 10 gives slot_size 14, trailer_offset 12 and stride 16.
    list->trailer_offset = (item_size + 3) & ~3u;
    list->stride = (list->trailer_offset + 4 + 7) & ~7u;
    // Block 1 is a 4-byte placeholder with block_capacity 0, so the first list_add allocates a
    // real block of capacity 1, and later blocks hold 3, 7, 15 and so on.
    list->blocks[1] = std::calloc(1, 4);
    list->block_count = 1;
    // The index and the free stack start with only entry 0 and capacity 0, because handles and
    // stack entries are 1-based.
    list->index.store(static_cast<void**>(std::calloc(1, sizeof(void*))));
    list->free_stack = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
    return list;
}

}  // namespace

HandleList* new_handle_list(uint32_t item_size) {
    return make_list(item_size);
}

HandleList* new_locked_handle_list(uint32_t item_size) {
    HandleList* list = make_list(item_size);
    list->add_lock = new std::mutex();
    list->free_lock = new std::mutex();
    return list;
}

int32_t list_add(HandleList* list) {
    std::unique_lock<std::mutex> add;
    if (list->add_lock) add = std::unique_lock<std::mutex>(*list->add_lock);

    {
        std::unique_lock<std::mutex> free_guard;
        if (list->free_lock) free_guard = std::unique_lock<std::mutex>(*list->free_lock);
        // free_stack[free_count] is the handle freed last. A reused item still holds its old bytes
        // and must be zeroed, while fresh blocks come zeroed from calloc.
        if (list->free_count != 0) {
            uint32_t h = list->free_stack[list->free_count];
            list->free_count -= 1;
            void* item = list->index.load()[h];
            std::memset(item, 0, list->item_size);
            store_trailer(list, item, h);
            return static_cast<int32_t>(h);
        }
    }

    // used_in_block is incremented before the item address is formed, so stride 0 of a block is
    // never used and capacity + 1 strides are allocated.
    if (list->used_in_block + 1 > list->block_capacity) {
        uint32_t capacity = 2 * list->block_capacity + 1;
        void* block = nullptr;
        if (list->block_count < HANDLE_LIST_MAX_BLOCKS && capacity < (1u << 30))
            block = std::calloc(static_cast<size_t>(capacity) + 1, list->stride);
        if (!block) {
            report_block_failure(list);
            return 0;
        }
        list->block_capacity = capacity;
        list->used_in_block = 0;
        list->block_count += 1;
        list->blocks[list->block_count] = block;
        list->current_block = static_cast<uint8_t*>(block);
    }

    uint32_t h = list->last_handle.load() + 1;
    // A new handle needs index entry h, so the index grows to 2 * capacity + 1 entries (1, 3, 7
    // ...) once h passes its capacity.
    if (h > list->index_capacity) {
        uint32_t capacity = 2 * list->index_capacity + 1;
        auto* grown =
            static_cast<void**>(std::calloc(static_cast<size_t>(capacity) + 1, sizeof(void*)));
        if (!grown) {
            report_block_failure(list);
            return 0;
        }
        void** old = list->index.load();
        std::memcpy(grown, old, (static_cast<size_t>(list->index_capacity) + 1) * sizeof(void*));
        // A reader on another thread may still hold any earlier index (it can be preempted
        // between loading the pointer and reading through it while the list grows twice).
        if (list->previous_index)
            list->retired_indexes[list->retired_count++] = list->previous_index;
        list->previous_index = old;
        list->index.store(grown, std::memory_order_release);
        list->index_capacity = capacity;
    }
    list->used_in_block += 1;
    void* item = list->current_block + static_cast<size_t>(list->used_in_block) * list->stride;
    // The trailer and index entry are written before last_handle is published with release, so a
    // list_item that sees h through its acquire load also sees both.
    store_trailer(list, item, h);
    list->index.load()[h] = item;
    list->last_handle.store(h, std::memory_order_release);
    return static_cast<int32_t>(h);
}

int32_t list_remove(HandleList* list, int32_t handle) {
    std::unique_lock<std::mutex> guard;
    if (list->free_lock) guard = std::unique_lock<std::mutex>(*list->free_lock);
    if (handle < 1 || static_cast<uint32_t>(handle) > list->last_handle.load()) return 0;
    void* item = list->index.load()[handle];
    // A trailer of 0 means the handle is already free, so removing it again returns 0 and never
    // pushes it twice.
    if (load_trailer(list, item) == 0) return 0;
    if (list->free_count + 1 > list->free_capacity) {
        uint32_t capacity = 2 * list->free_capacity + 1;
        auto* grown = static_cast<uint32_t*>(
            std::calloc(static_cast<size_t>(capacity) + 1, sizeof(uint32_t)));
        if (!grown) return 0;
        std::memcpy(grown, list->free_stack,
                    (static_cast<size_t>(list->free_count) + 1) * sizeof(uint32_t));
        // Only the stack before the last one is freed here; the stack just replaced is kept until
        // the next growth.
        std::free(list->previous_free_stack);
        list->previous_free_stack = list->free_stack;
        list->free_stack = grown;
        list->free_capacity = capacity;
    }
    list->free_count += 1;
    list->free_stack[list->free_count] = static_cast<uint32_t>(handle);
    // Once the trailer is zeroed, list_item returns nullptr for this handle.
    store_trailer(list, item, 0);
    return -1;
}

void* list_item(HandleList* list, int32_t handle) {
    if (handle <= 0) return nullptr;
    if (static_cast<uint32_t>(handle) > list->last_handle.load(std::memory_order_acquire))
        return nullptr;
    void* item = list->index.load(std::memory_order_acquire)[handle];
    if (load_trailer(list, item) == 0) return nullptr;
    return item;
}

int32_t list_handle_of(HandleList* list, const void* item) {
    // The trailer is 0 for an item that has been freed, so that item gives handle 0.
    return static_cast<int32_t>(load_trailer(list, const_cast<void*>(item)));
}
