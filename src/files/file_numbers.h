// The runtime's file-number table: open files by program file number.
#pragma once

#include <cstdint>

constexpr int MAX_FILE_NUMBER = 255;

struct OpenFile {
    int fd;  // -1 when the number is free
    int32_t mode;
};

extern OpenFile open_files[MAX_FILE_NUMBER + 1];

void init_file_numbers();
bool file_number_in_use(int number);
// Closes every open file; safe to call from the thread that ends the process.
void close_all_files();
