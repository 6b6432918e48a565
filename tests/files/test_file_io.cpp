/*
 * Tests the numbered file table and the operations on it: opening a binary file under a chosen
 * number, reading, skipping, closing and deleting. Each operation reports failure through the
 * shared pending_error rather than through a return value. Every tested operation does nothing
 * while pending_error is non-zero, so tests that probe several failures reset it to 0 before each
 * call. Files are made by relative name under the InTemporaryFolder fixture. The last test checks
 * only how system errno values map to the runtime's codes for each operation, without touching the
 * file system.
 */
#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file_numbers.h"
#include "files/file_io.h"
#include "files/hand_off_fixture.h"

namespace {

class FileIo : public InTemporaryFolder {
protected:
    static void make_file(const std::string& name, const std::string& content) {
        // The stream is a temporary, so the file is written, flushed and closed before make_file
        // returns; an empty content still leaves an empty file behind.
        std::ofstream(name, std::ios::binary) << content;
    }
};

TEST_F(FileIo, NextFreeNumberIsTheLowestFreeSlot) {
    make_file("a", "");
    EXPECT_EQ(next_free_file_number(), 1);
    // With numbers 1, 2 and 4 taken, 3 is the lowest gap, even though every number from 5 up is
    // also free.
    open_binary_file("a", 1, false);
    open_binary_file("a", 2, false);
    open_binary_file("a", 4, false);
    EXPECT_EQ(next_free_file_number(), 3);
    // Freeing 1 makes it the lowest again, so the search starts from 1 each time.
    close_file(1);
    EXPECT_EQ(next_free_file_number(), 1);
    EXPECT_EQ(pending_error.load(), 0);
}

TEST_F(FileIo, WithEveryNumberTakenTheNextIsPastTheTableAndCannotBeOpened) {
    make_file("a", "");
    // One file may be open under many numbers at once; filling 1 to MAX_FILE_NUMBER leaves no gap.
    for (int32_t n = 1; n <= MAX_FILE_NUMBER; ++n) open_binary_file("a", n, false);
    ASSERT_EQ(pending_error.load(), 0);
    // With no gap, the next free number is one past the table, and open then refuses it as a bad
    // number, so the caller sees the failure at open.
    EXPECT_EQ(next_free_file_number(), MAX_FILE_NUMBER + 1);
    open_binary_file("a", next_free_file_number(), false);
    EXPECT_EQ(pending_error.load(), ERROR_BAD_FILE_NUMBER);
}

TEST_F(FileIo, OpenRefusesBadNumbersAndNumbersInUse) {
    make_file("a", "");
    struct Case {
        int32_t number;
        int32_t code;
    } cases[] = {
        {0, ERROR_BAD_FILE_NUMBER}, {-3, ERROR_BAD_FILE_NUMBER}, {7, ERROR_FILE_ALREADY_OPEN}};
    // 7 is taken first, so the third case meets a number already in use, while 0 and -3 are out of
    // range.
    open_binary_file("a", 7, false);
    ASSERT_EQ(pending_error.load(), 0);
    for (const Case& c : cases) {
        // Reset before each case, because every operation stays inert while an error is pending.
        pending_error = 0;
        open_binary_file("a", c.number, false);
        EXPECT_EQ(pending_error.load(), c.code) << c.number;
    }
}

TEST_F(FileIo, OpenFailuresByWhatIsMissing) {
    make_file("plain", "x");
    struct Case {
        const char* name;
        int32_t code;
    } cases[] = {
        {"missing.tmp", ERROR_FILE_NOT_FOUND},
        {"no-such-folder/missing.tmp", ERROR_PATH_NOT_FOUND},
        {"plain/missing.tmp", ERROR_PATH_NOT_FOUND},  // a file used as a folder
    };
    for (const Case& c : cases) {
        pending_error = 0;
        open_binary_file(c.name, 1, false);
        EXPECT_EQ(pending_error.load(), c.code) << c.name;
        // A failed open must not leave the number reserved.
        EXPECT_FALSE(file_number_in_use(1)) << c.name;
    }
}

TEST_F(FileIo, OnlyRegularFilesAreOpened) {
    ASSERT_EQ(::mkdir("folder", 0700), 0);
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    // A folder and a named pipe both exist but are not regular files; both get the permission
    // code, not not-found.
    for (const char* name : {"folder", "pipe"}) {
        pending_error = 0;
        open_binary_file(name, 1, false);  // must come back at once, even for the pipe
        EXPECT_EQ(pending_error.load(), ERROR_PERMISSION_DENIED) << name;
        EXPECT_FALSE(file_number_in_use(1)) << name;
    }
}

TEST_F(FileIo, CreateWhenAbsentMakesAnEmptyFile) {
    // The last argument asks for the file to be created when it is absent, and it is created
    // empty.
    open_binary_file("new.bin", 1, true);
    ASSERT_EQ(pending_error.load(), 0);
    EXPECT_TRUE(exists("new.bin"));
    EXPECT_EQ(std::filesystem::file_size("new.bin"), 0u);
}

TEST_F(FileIo, ReadsExactlyAndYieldsZerosPastTheEnd) {
    make_file("data", "ABCDEFG");
    open_binary_file("data", 1, false);
    char first[4];
    // Of seven bytes, a read of 4 takes ABCD and leaves three, so the end flag stays clear.
    read_file_bytes(1, first, 4);
    EXPECT_EQ(std::string(first, 4), "ABCD");
    EXPECT_FALSE(file_at_end(1));

    char rest[6];
    std::memset(rest, '?', sizeof rest);
    // Asking for 6 with 3 left passes the 3 bytes through and sets the other 3 to zero, over the
    // '?' fill, and also sets the end flag.
    read_file_bytes(1, rest, sizeof rest);
    EXPECT_EQ(std::string(rest, 3), "EFG");
    EXPECT_EQ(std::string(rest + 3, 3), std::string(3, '\0'));
    EXPECT_TRUE(file_at_end(1));
    EXPECT_EQ(pending_error.load(), 0);  // running past the end is no error
}

TEST_F(FileIo, SkipMovesOnAndPastTheEndSetsTheFlag) {
    make_file("data", "ABCDEFG");
    open_binary_file("data", 1, false);
    // Skipping 5 of 7 bytes leaves FG; reading exactly those two does not set the end flag, only
    // an attempt past the end does.
    skip_file_bytes(1, 5);
    char c[2];
    read_file_bytes(1, c, 2);
    EXPECT_EQ(std::string(c, 2), "FG");
    EXPECT_FALSE(file_at_end(1));
    // A skip of 2^40 bytes, far past the size, is no error; it only sets the end flag, and reads
    // after it yield zeros.
    skip_file_bytes(1, uint64_t(1) << 40);
    EXPECT_TRUE(file_at_end(1));
    c[0] = 'x';
    read_file_bytes(1, c, 1);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(pending_error.load(), 0);
}

TEST_F(FileIo, FileNumbersThatAreNotOpenAreBad) {
    char byte = 'x';
    // Number 3 was never opened, so the read is refused and the buffer is left untouched.
    read_file_bytes(3, &byte, 1);
    EXPECT_EQ(pending_error.load(), ERROR_BAD_FILE_NUMBER);
    EXPECT_EQ(byte, 'x');
    pending_error = 0;
    close_file(3);
    EXPECT_EQ(pending_error.load(), ERROR_BAD_FILE_NUMBER);
}

TEST_F(FileIo, CloseReleasesTheNumber) {
    make_file("data", "AB");
    open_binary_file("data", 1, false);
    close_file(1);
    EXPECT_FALSE(file_number_in_use(1));
    // Because close freed number 1, opening it again raises no already-open error.
    open_binary_file("data", 1, false);
    EXPECT_EQ(pending_error.load(), 0);
}

TEST_F(FileIo, EveryOperationIsInertWhileAnErrorIsPending) {
    make_file("data", "AB");
    make_file("keep", "");
    open_binary_file("data", 2, false);
    // With any non-zero value pending, open, read, close and delete change neither the file table,
    // the file system nor the pending value.
    pending_error = 5;
    open_binary_file("data", 1, false);
    EXPECT_FALSE(file_number_in_use(1));
    char byte = 'x';
    read_file_bytes(2, &byte, 1);
    EXPECT_EQ(byte, 'x');
    close_file(2);
    EXPECT_TRUE(file_number_in_use(2));
    delete_file("keep");
    EXPECT_TRUE(exists("keep"));
    EXPECT_EQ(pending_error.load(), 5);
}

TEST_F(FileIo, DeleteRemovesExactlyTheNamedFile) {
    make_file("chain123.tmp", "");
    make_file("chain124.tmp", "");
    delete_file("chain12?.tmp");  // names are not patterns
    EXPECT_EQ(pending_error.load(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(exists("chain123.tmp"));
    pending_error = 0;
    delete_file("chain123.tmp");
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_FALSE(exists("chain123.tmp"));
    EXPECT_TRUE(exists("chain124.tmp"));
}

TEST_F(FileIo, DeleteOfAMissingFileOrAFolderFindsNothing) {
    ASSERT_EQ(::mkdir("folder", 0700), 0);
    for (const char* name : {"missing", "folder"}) {
        pending_error = 0;
        // A folder is not a file to delete: it reports not found and is left in place.
        delete_file(name);
        EXPECT_EQ(pending_error.load(), ERROR_FILE_NOT_FOUND) << name;
    }
    EXPECT_TRUE(exists("folder"));
}

// The system's refusals that a test running as the superuser cannot provoke, by operation.
TEST(FileErrorCodes, SystemFailuresMapToTheRuntimesCodes) {
    // Each row gives one errno and the code that open, read and delete report for it; one errno
    // can map to different codes for different operations.
    struct Case {
        int error;
        int32_t open, read, remove;
    } cases[] = {
        {EACCES, 70, 70, 55},    {EPERM, 70, 70, 55},  {EROFS, 70, 75, 55}, {EBUSY, 70, 75, 55},
        {ETXTBSY, 70, 75, 55},   {EAGAIN, 70, 70, 53}, {ENXIO, 68, 75, 53}, {ENODEV, 68, 75, 53},
        {ENOMEDIUM, 68, 75, 53}, {EMFILE, 53, 75, 53}, {EIO, 53, 75, 53},   {ENOTDIR, 76, 75, 53},
        {ENOENT, 53, 75, 53},
    };
    for (const Case& c : cases) {
        // The second argument of open_error_code is true in the table; with false, ENOENT maps to
        // path-not-found instead, as checked after the loop.
        EXPECT_EQ(open_error_code(c.error, true), c.open) << c.error;
        EXPECT_EQ(read_error_code(c.error), c.read) << c.error;
        EXPECT_EQ(delete_error_code(c.error), c.remove) << c.error;
    }
    EXPECT_EQ(open_error_code(ENOENT, false), ERROR_PATH_NOT_FOUND);
}

}  // namespace
