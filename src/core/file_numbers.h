// The runtime's file-number table: open files by program file number.
//
// Program thread only, except close_all_files, which the stop sequence calls on the runtime
// loop thread once the program thread has parked.
#pragma once

#include <cstdint>

// File numbers run from 1 to MAX_FILE_NUMBER.
constexpr int32_t MAX_FILE_NUMBER = 255;

// Access modes of an open file.
constexpr int32_t FILE_MODE_FREE = 0;
constexpr int32_t FILE_MODE_BINARY = 32;

struct OpenFile {
    int fd;  // -1 when the number is free
    int32_t mode;
    uint8_t at_end;  // a read ran past the end of the file
};

extern OpenFile open_files[MAX_FILE_NUMBER + 1];

void init_file_numbers();
bool file_number_in_use(int32_t number);
// The lowest number from 1 whose slot is free; MAX_FILE_NUMBER + 1 when every slot is taken.
int32_t next_free_file_number();
// Closes every open file; safe to call from the thread that ends the process.
void close_all_files();
