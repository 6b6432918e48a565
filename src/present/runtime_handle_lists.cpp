#include "present/runtime_handle_lists.h"

#include "present/hardware_image.h"
#include "present/mouse_queue.h"

RuntimeHandleLists handle_lists;

namespace {
// The item sizes the lists are known by (they show in a failed-block alert, for one). Our
// records are smaller on this machine; an item only has to hold its record.
constexpr int32_t MOUSE_EVENT_QUEUE_ITEM_SIZE = 28;
constexpr int32_t HARDWARE_IMAGE_ITEM_SIZE = 72;
static_assert(sizeof(MouseEventQueue) <= MOUSE_EVENT_QUEUE_ITEM_SIZE);
static_assert(sizeof(HardwareImage) <= HARDWARE_IMAGE_ITEM_SIZE);
}  // namespace

void create_runtime_handle_lists() {
    handle_lists.mouse_event_queues = new_handle_list(MOUSE_EVENT_QUEUE_ITEM_SIZE);
    handle_lists.file_objects_by_negative_number = new_handle_list(8);
    handle_lists.owned_buffer_files = new_handle_list(20);  // items are FileObject records
    handle_lists.file_records = new_handle_list(20);
    handle_lists.hardware_images = new_locked_handle_list(HARDWARE_IMAGE_ITEM_SIZE);
    handle_lists.hardware_commands = new_handle_list(112);
}
