// File primitives over the file-number table: binary open, exact reads that yield zeros past
// the end, skipping, closing and deleting one named file.
//
// Every operation does nothing while an error is pending: once one step of a file job has
// failed, the later steps leave the file alone. Failures are raised with raise_error.
// Program thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// Error codes of the file primitives.
constexpr int32_t ERROR_BAD_FILE_NUMBER = 52;     // "Bad file name or number"
constexpr int32_t ERROR_FILE_NOT_FOUND = 53;      // "File not found"
constexpr int32_t ERROR_FILE_ALREADY_OPEN = 55;   // "File already open"
constexpr int32_t ERROR_DEVICE_UNAVAILABLE = 68;  // "Device unavailable"
constexpr int32_t ERROR_PERMISSION_DENIED = 70;   // "Permission denied"
constexpr int32_t ERROR_PATH_FILE_ACCESS = 75;    // "Path/File access error"
constexpr int32_t ERROR_PATH_NOT_FOUND = 76;      // "Path not found"

// Opens the named file for binary access as the given file number, at position 0: for
// reading and writing, else for reading only, else for writing only. With create_when_absent
// a missing file is created (empty); otherwise a missing file is an error. Only regular files
// are opened: anything else (a directory, a pipe, a device) is refused as permission denied,
// so a read can never block on it. Names are taken as they are; '/' separates directories.
void open_binary_file(const char* name, int32_t number, bool create_when_absent);

// Reads exactly count bytes at the current position into destination and advances the
// position. Bytes beyond the end of the file are stored as zeros and set the file's end flag,
// which is no error.
void read_file_bytes(int32_t number, void* destination, size_t count);

// Advances the position by count bytes as if they were read and dropped; passing the end of
// the file sets the end flag.
void skip_file_bytes(int32_t number, uint64_t count);

// True once a read or skip of the open file has run past its end.
bool file_at_end(int32_t number);

// Releases the file and its number.
void close_file(int32_t number);

// Releases the file and its number even while an error is pending, and raises nothing: a file
// job that stopped on an error does not keep its file open. Does nothing for a free number.
void release_file(int32_t number);

// Deletes the one file (not a directory) of exactly this name. Names are never patterns.
void delete_file(const char* name);

// The error codes of failed system calls (errno values). directory_exists tells, for a name
// that was not found, whether the folder it names exists (a plain name: the current folder).
int32_t open_error_code(int error, bool directory_exists);
int32_t read_error_code(int error);
int32_t delete_error_code(int error);
