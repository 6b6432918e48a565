/*
 * Releases one file object: frees its buffer when the object owns it, then removes the handle and
 * returns list_remove's result.
 */
#include "files/file_object.h"

#include <cstdlib>

int32_t release_file_object(HandleList* list, int32_t handle) {
    auto* object = static_cast<FileObject*>(list_item(list, handle));
    if (object == nullptr) return 0;
    if (object->owns_buffer != 0) {
        std::free(object->buffer);
        object->buffer = nullptr;
    }
    return list_remove(list, handle);
}
