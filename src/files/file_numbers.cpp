/*
 * Keeps the open-file table by file number, with slot 0 unused. Static initialization marks every
 * slot free (fd -1, mode 0), and a slot is in use while its fd is non-negative.
 */
#include "files/file_numbers.h"

#include <unistd.h>

OpenFile open_files[MAX_FILE_NUMBER + 1];

namespace {
struct Init {
    Init() { init_file_numbers(); }
} init_once;
}  // namespace

void init_file_numbers() {
    for (OpenFile& f : open_files) f = {-1, 0};
}

bool file_number_in_use(int number) {
    return number >= 1 && number <= MAX_FILE_NUMBER && open_files[number].fd >= 0;
}

void close_all_files() {
    for (OpenFile& f : open_files) {
        if (f.fd >= 0) {
            ::close(f.fd);
            f = {-1, 0};
        }
    }
}
