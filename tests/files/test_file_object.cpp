#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "files/file_object.h"
#include "values/handle_list.h"

namespace {

FileObject* add_object(HandleList* list, uint8_t* buffer, uint32_t owns, int32_t* handle) {
    *handle = list_add(list);
    auto* object = static_cast<FileObject*>(list_item(list, *handle));
    object->buffer = buffer;
    object->owns_buffer = owns;
    return object;
}

// An owned buffer comes from malloc and must be freed (the sanitizer run reports a leak
// otherwise); a borrowed one lives on here and would crash the sanitizer run if freed.
TEST(FileObject, ReleaseFreesOnlyAnOwnedBufferAndFreesTheHandle) {
    // Lists live as long as the program (there is no way to free one): kept where the leak
    // check can see it.
    static HandleList* const list = new_handle_list(FILE_OBJECT_ITEM_SIZE);
    static uint8_t borrowed[16] = {7};
    auto* owned = static_cast<uint8_t*>(std::malloc(64));
    std::memset(owned, 1, 64);
    int32_t owning, borrowing;
    FileObject* object = add_object(list, owned, 1, &owning);
    add_object(list, borrowed, 0, &borrowing);

    EXPECT_EQ(release_file_object(list, owning), -1);
    EXPECT_EQ(object->buffer, nullptr);
    EXPECT_EQ(list_item(list, owning), nullptr);
    EXPECT_EQ(release_file_object(list, borrowing), -1);
    EXPECT_EQ(borrowed[0], 7);
    EXPECT_EQ(list_item(list, borrowing), nullptr);

    // Released, out of range or never given: nothing to do.
    for (int32_t handle : {owning, borrowing, 0, -1, 3}) {
        EXPECT_EQ(release_file_object(list, handle), 0) << handle;
    }
    // The freed handle is given out again first.
    EXPECT_EQ(list_add(list), borrowing);
}

}  // namespace
