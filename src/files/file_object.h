// Special file objects kept in a handle list (items of 20 bytes): a buffer and whether the
// object owns it. This program never opens one; releasing one is part of the file layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "values/handle_list.h"

struct FileObject {
    uint8_t* buffer;
    uint32_t owns_buffer;  // the item's third 32-bit word: non-zero when buffer is the object's
    uint32_t reserved;
};
static_assert(offsetof(FileObject, owns_buffer) == 8);
constexpr uint32_t FILE_OBJECT_ITEM_SIZE = 20;
static_assert(sizeof(FileObject) <= FILE_OBJECT_ITEM_SIZE);

// Frees the object's buffer when the object owns it (a buffer from malloc), then removes its
// handle from the list: -1 when the handle was in use, 0 (and nothing freed) otherwise.
int32_t release_file_object(HandleList* list, int32_t handle);
