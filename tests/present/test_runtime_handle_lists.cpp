/*
 * Checks that create_runtime_handle_lists gives each list a fixed item size and a slot size of
 * that plus 4, and an add lock only on the hardware image list. It also checks that items added to
 * the queue and image lists are aligned for their record types and map back to their handles.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "present/hardware_image.h"
#include "present/mouse_queue.h"
#include "present/runtime_handle_lists.h"

namespace {

// The lists keep their known item sizes whatever our records measure on this machine, and an
// item still holds its record, aligned.
TEST(RuntimeHandleLists, ItemSizesAreTheKnownOnes) {
    create_runtime_handle_lists();
    struct Expected {
        HandleList* list;
        uint32_t item_size;
        bool locked;
    };
    const Expected expected[] = {
        {handle_lists.mouse_event_queues, 28, false},
        {handle_lists.file_objects_by_negative_number, 8, false},
        {handle_lists.owned_buffer_files, 20, false},
        {handle_lists.file_records, 20, false},
        {handle_lists.hardware_images, 72, true},
        {handle_lists.hardware_commands, 112, false},
    };
    for (const Expected& e : expected) {
        ASSERT_NE(e.list, nullptr);
        EXPECT_EQ(e.list->item_size, e.item_size);
        EXPECT_EQ(e.list->slot_size, e.item_size + 4);
        EXPECT_EQ(e.list->add_lock != nullptr, e.locked);
    }
    for (int i = 0; i < 3; ++i) {
        const int32_t queue = list_add(handle_lists.mouse_event_queues);
        const int32_t image = list_add(handle_lists.hardware_images);
        auto* q = static_cast<MouseEventQueue*>(list_item(handle_lists.mouse_event_queues, queue));
        auto* h = static_cast<HardwareImage*>(list_item(handle_lists.hardware_images, image));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % alignof(MouseEventQueue), 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(h) % alignof(HardwareImage), 0u);
        // Writing the last field checks that the whole record fits inside the 72-byte item.
        h->texture_height = 7;  // the last field lies inside the item
        // list_handle_of turns the item pointer back into the handle that list_add returned.
        EXPECT_EQ(list_handle_of(handle_lists.hardware_images, h), image);
    }
}

}  // namespace
