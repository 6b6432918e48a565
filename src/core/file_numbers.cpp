/*
 * Keeps the open-file table indexed by file number, with slot 0 unused; a static initializer frees
 * every slot, and a slot counts as in use while its fd is non-negative.
 */
#include "core/file_numbers.h"

#include <unistd.h>

OpenFile open_files[MAX_FILE_NUMBER + 1];

namespace {
struct Init {
    Init() { init_file_numbers(); }
} init_once;
}  // namespace

void init_file_numbers() {
    for (OpenFile& f : open_files) f = {-1, FILE_MODE_FREE, 0};
}

bool file_number_in_use(int32_t number) {
    return number >= 1 && number <= MAX_FILE_NUMBER && open_files[number].fd >= 0;
}

int32_t next_free_file_number() {
    for (int32_t number = 1; number <= MAX_FILE_NUMBER; ++number) {
        if (open_files[number].fd < 0) return number;
    }
    // A full table returns 256, which file_number_in_use rejects, so passing it to
    // open_binary_file raises 52.
    return MAX_FILE_NUMBER + 1;
}

void close_all_files() {
    for (OpenFile& f : open_files) {
        if (f.fd >= 0) {
            ::close(f.fd);
            f = {-1, FILE_MODE_FREE, 0};
        }
    }
}
