// The handle lists the runtime creates at start-up. They live here rather than with the
// handle lists themselves because their item sizes are records of the presentation layer
// (mouse event queues, hardware images).
#pragma once

#include "values/handle_list.h"

struct RuntimeHandleLists {
    HandleList* mouse_event_queues;
    HandleList* file_objects_by_negative_number;
    HandleList* owned_buffer_files;
    HandleList* file_records;
    HandleList* hardware_images;  // locked
    HandleList* hardware_commands;
};
extern RuntimeHandleLists handle_lists;
void create_runtime_handle_lists();
