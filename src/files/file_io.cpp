/*
 * Implements the binary file primitives over the file-number table. Opening stores a descriptor
 * and the binary mode in the number's slot; reads and skips move that descriptor's position and
 * may set the slot's end flag; closing frees the slot again. Failed system calls are turned into
 * runtime codes by the three error-code mappers before raise_error. Except for file_at_end and
 * release_file, every entry point returns at once while an error is pending.
 */
#include "files/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/file_numbers.h"

namespace {

// A single read call asks for at most this much; larger requests loop.
constexpr size_t READ_CHUNK = size_t(1) << 30;

bool error_pending() {
    return pending_error.load() != 0;
}

// The folder part of a name ("" for a plain name) exists as a directory.
bool directory_of_name_exists(const char* name) {
    const char* slash = std::strrchr(name, '/');
    // A plain name lives in the current folder, which is taken to exist.
    if (slash == nullptr) return true;
    // For a name such as "/x", the folder is the root, which is taken to exist.
    if (slash == name) return true;  // the root folder
    size_t length = size_t(slash - name);
    char directory[4096];
    // A folder part too long for the buffer counts as absent, so a not-found open is reported as
    // 76.
    if (length >= sizeof directory) return false;
    std::memcpy(directory, name, length);
    directory[length] = 0;
    struct stat info {};
    // Only a directory counts. For "a/b/c" this stats "a/b", and a regular file named a/b gives
    // false.
    return ::stat(directory, &info) == 0 && S_ISDIR(info.st_mode);
}

// The open file of a number, or nullptr after raising 52.
OpenFile* open_file_of(int32_t number) {
    // Numbers outside 1..255 and free slots are treated alike.
    if (!file_number_in_use(number)) {
        raise_error(ERROR_BAD_FILE_NUMBER);
        return nullptr;
    }
    return &open_files[number];
}

}  // namespace

// ENOENT splits on the folder. "nodir/x" with nodir missing gives 76, while a missing "x" gives
// 53. Unlisted errors fall back to 53.
int32_t open_error_code(int error, bool directory_exists) {
    switch (error) {
        case ENOENT:
            return directory_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EBUSY:
        case EAGAIN:
            return ERROR_PERMISSION_DENIED;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
        case EMEDIUMTYPE:
            return ERROR_DEVICE_UNAVAILABLE;
        default:
            return ERROR_FILE_NOT_FOUND;
    }
}

// Failures other than the permission kinds, such as EIO, become 75.
int32_t read_error_code(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EAGAIN:  // a mandatory lock held by another process
            return ERROR_PERMISSION_DENIED;
        default:
            return ERROR_PATH_FILE_ACCESS;
    }
}

int32_t delete_error_code(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
        case EBUSY:
        case ETXTBSY:
            return ERROR_FILE_ALREADY_OPEN;
        default:  // no such file, or a directory of that name
            return ERROR_FILE_NOT_FOUND;
    }
}

void open_binary_file(const char* name, int32_t number, bool create_when_absent) {
    if (error_pending()) return;
    // The range is checked here before file_number_in_use, so 0 or 256 raise 52 while a number
    // already in use raises 55.
    if (number <= 0 || number > MAX_FILE_NUMBER) {
        raise_error(ERROR_BAD_FILE_NUMBER);
        return;
    }
    if (file_number_in_use(number)) {
        raise_error(ERROR_FILE_ALREADY_OPEN);
        return;
    }
    // Non-blocking while opening, so that a pipe of that name cannot hold the open.
    const int common = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create_when_absent ? O_CREAT : 0);
    int fd = -1;
    int error = 0;
    // Tries read-write, then read-only, then write-only. When all three attempts fail, error holds
    // the errno of the write-only attempt.
    for (int access : {O_RDWR, O_RDONLY, O_WRONLY}) {
        // Repeats an open that a signal interrupted.
        do {
            fd = ::open(name, access | common, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) break;
        error = errno;
    }
    if (fd < 0) {
        // The folder is looked up only for ENOENT, the one case open_error_code splits on.
        raise_error(open_error_code(error, error != ENOENT || directory_of_name_exists(name)));
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        raise_error(ERROR_PERMISSION_DENIED);
        return;
    }
    // O_NONBLOCK is cleared once the file is known to be regular, so reads block as usual. If
    // F_GETFL fails, the flag stays set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // The slot is taken only here, so any earlier failure leaves the number free.
    open_files[number] = {fd, FILE_MODE_BINARY, 0};
}

void read_file_bytes(int32_t number, void* destination, size_t count) {
    if (error_pending()) return;
    OpenFile* file = open_file_of(number);
    if (file == nullptr) return;
    auto* out = static_cast<uint8_t*>(destination);
    size_t done = 0;
    while (done < count) {
        // Each call asks for at most 1 GiB, and short reads loop. For example, 10 bytes with 4
        // left in the file reads 4, then gets 0 and zero-fills the other 6.
        const ssize_t n = ::read(file->fd, out + done, std::min(count - done, READ_CHUNK));
        if (n > 0) {
            done += size_t(n);
        } else if (n == 0) {
            // The end of the file is not an error: the rest of the destination is zeroed and the
            // end flag is set.
            std::memset(out + done, 0, count - done);
            file->at_end = 1;
            return;
        } else if (errno != EINTR) {
            raise_error(read_error_code(errno));
            return;
        }
    }
}

void skip_file_bytes(int32_t number, uint64_t count) {
    if (error_pending()) return;
    OpenFile* file = open_file_of(number);
    // A skip of zero bytes neither moves the position nor changes the end flag.
    if (file == nullptr || count == 0) return;
    struct stat info {};
    // The position gives the target and the file size decides the end flag, so both are fetched
    // before seeking.
    const off_t position = ::lseek(file->fd, 0, SEEK_CUR);
    if (position < 0 || ::fstat(file->fd, &info) != 0) {
        raise_error(read_error_code(errno));
        return;
    }
    // Positions are 64-bit; a skip beyond their range only needs to land past the end.
    const uint64_t room = uint64_t(INT64_MAX) - uint64_t(position);
    // For example, position 100 with a skip of UINT64_MAX gives a target of INT64_MAX instead of
    // wrapping around.
    const off_t target = off_t(uint64_t(position) + std::min(count, room));
    if (::lseek(file->fd, target, SEEK_SET) < 0) {
        raise_error(read_error_code(errno));
        return;
    }
    // Landing exactly on the size is not past the end. With size 10 and position 4, a skip of 6
    // reaches 10 and sets no flag, while a skip of 7 sets it.
    if (target > info.st_size) file->at_end = 1;
}

bool file_at_end(int32_t number) {
    // A free number reports false, and freeing or reopening a slot clears its flag.
    return file_number_in_use(number) && open_files[number].at_end != 0;
}

void close_file(int32_t number) {
    if (error_pending()) return;
    // close_file raises 52 for a free number, whereas release_file stays silent.
    if (open_file_of(number) == nullptr) return;
    release_file(number);
}

void release_file(int32_t number) {
    // Free and out-of-range numbers are ignored, so callers may release without checking first.
    if (!file_number_in_use(number)) return;
    ::close(open_files[number].fd);
    // The slot is freed whatever close returns, so the number can be used again.
    open_files[number] = {-1, FILE_MODE_FREE, 0};
}

void delete_file(const char* name) {
    if (error_pending()) return;
    // unlink's errno goes through delete_error_code; for example, a missing name gives 53.
    if (::unlink(name) != 0) raise_error(delete_error_code(errno));
}
