#include "files/hand_off.h"

#include <cstring>

#include "core/errors.h"
#include "core/file_numbers.h"
#include "files/file_io.h"
#include "platform/process.h"
#include "values/rt_string.h"

char hand_off_directory[HAND_OFF_DIRECTORY_CAPACITY];

namespace {

constexpr char NAME_SUFFIX[] = ".tmp";
constexpr int32_t NAME_SUFFIX_LENGTH = 4;
constexpr char MARKER_AND_PREFIX[] = "(unique-tag:=/@*$+-)chain";
constexpr int32_t MARKER_AND_PREFIX_LENGTH = HAND_OFF_MARKER_LENGTH + 5;
constexpr int32_t NAME_DIGITS = 3;

bool text_equals(RtString* s, const char* text, int32_t length) {
    return string_equal(s, string_temp_from_literal(text, length)) != 0;
}

bool all_digits(const RtString* s) {
    for (int32_t i = 0; i < s->length; ++i) {
        if (s->data[i] < '0' || s->data[i] > '9') return false;
    }
    return s->length == NAME_DIGITS;
}

// Reads the directory (length bytes) into the store; the part beyond the store is read and
// dropped so that the stream stays aligned. True when the directory had to be cut.
bool read_directory(int32_t file, int32_t length) {
    const size_t wanted = length > 0 ? size_t(length) : 0;
    const size_t kept =
        wanted < size_t(HAND_OFF_DIRECTORY_CAPACITY) ? wanted : HAND_OFF_DIRECTORY_CAPACITY - 1;
    std::memset(hand_off_directory, 0, kept + 1);
    read_file_bytes(file, hand_off_directory, kept);
    hand_off_directory[kept] = 0;
    if (wanted == kept) return false;
    skip_file_bytes(file, wanted - kept);
    return true;
}

// Drops the hand-off tail from the command string, and the space before it.
void remove_hand_off_tail() {
    const int32_t mark = temporary_mark();
    int32_t keep = command_string->length - HAND_OFF_TAIL_LENGTH;
    if (keep > 0) --keep;
    string_assign(command_string, string_mid(command_string, 1, keep, true));
    release_temporaries(mark, 0);
}

}  // namespace

int32_t read_hand_off_word(int32_t file_number) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    read_file_bytes(file_number, bytes, sizeof bytes);
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                   uint32_t(bytes[3]) << 24);
}

bool find_hand_off_name(char* name) {
    RtString* c = command_string;
    if (c == nullptr || c->length < HAND_OFF_TAIL_LENGTH) return false;
    const int32_t n = c->length;
    const int32_t mark = temporary_mark();
    // The three characters before ".tmp" must be digits: the name then can hold no folder,
    // no wildcard and nothing else than one file of the current folder.
    bool found =
        text_equals(string_right(c, NAME_SUFFIX_LENGTH), NAME_SUFFIX, NAME_SUFFIX_LENGTH) &&
        text_equals(string_mid(c, n - (HAND_OFF_TAIL_LENGTH - 1), MARKER_AND_PREFIX_LENGTH, true),
                    MARKER_AND_PREFIX, MARKER_AND_PREFIX_LENGTH) &&
        all_digits(string_mid(c, n - (NAME_SUFFIX_LENGTH + NAME_DIGITS - 1), NAME_DIGITS, true));
    if (found) {
        const RtString* tail = string_right(c, HAND_OFF_NAME_LENGTH);
        std::memcpy(name, tail->data, HAND_OFF_NAME_LENGTH);
        name[HAND_OFF_NAME_LENGTH] = 0;
    }
    release_temporaries(mark, 0);
    return found;
}

void restore_hand_off() {
    char name[HAND_OFF_NAME_LENGTH + 1];
    if (!find_hand_off_name(name)) return;

    const int32_t file = next_free_file_number();
    open_binary_file(name, file, false);
    read_hand_off_word(file);  // the format marker, not checked
    const bool cut = read_directory(file, read_hand_off_word(file));
    restore_hand_off_screen(file);
    read_hand_off_word(file);  // the trailer
    // A restore that stopped on an error leaves the file in place, but closed at once.
    if (pending_error.load() != 0) release_file(file);
    close_file(file);
    delete_file(name);

    // A failed change leaves the folder as it is, like the one at start-up.
    if (!cut && hand_off_directory[0] != 0) change_directory(hand_off_directory);
    remove_hand_off_tail();
}
