#include "present/runtime_handle_lists.h"

#include "present/hardware_image.h"
#include "present/mouse_queue.h"

RuntimeHandleLists handle_lists;

void create_runtime_handle_lists() {
    handle_lists.mouse_event_queues = new_handle_list(sizeof(MouseEventQueue));
    handle_lists.file_objects_by_negative_number = new_handle_list(8);
    handle_lists.owned_buffer_files = new_handle_list(20);
    handle_lists.file_records = new_handle_list(20);
    handle_lists.hardware_images = new_locked_handle_list(sizeof(HardwareImage));
    handle_lists.hardware_commands = new_handle_list(112);
}
