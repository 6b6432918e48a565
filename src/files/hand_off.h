// The start-up hand-off: a program of this kind that hands over to this one writes its screen
// state and its current directory to a temporary file and starts this program with a marker
// and the file's name at the end of the command line. restore_hand_off reads the file,
// rebuilds the screen (mode, text size, custom screen image, font, every page with its pixels
// and its state, active and visual page, palette), closes and deletes the file, changes to the
// stored directory and removes the marker from the command string.
//
// The file comes from outside: whatever it holds, the restore neither allocates beyond the
// limits below nor leaves a page whose state would let later drawing, printing or frame
// production leave the page's storage.
#pragma once

#include <cstdint>

struct Image;

// The command string ends with a space (unless the tail is all of it) and this tail: the
// marker, then "chain", three decimal digits and ".tmp".
constexpr char HAND_OFF_MARKER[] = "(unique-tag:=/@*$+-)";
constexpr int32_t HAND_OFF_MARKER_LENGTH = 20;
constexpr int32_t HAND_OFF_NAME_LENGTH = 12;
constexpr int32_t HAND_OFF_TAIL_LENGTH = HAND_OFF_MARKER_LENGTH + HAND_OFF_NAME_LENGTH;

// The file: format marker, directory length and directory, the screen-state stream, trailer.
constexpr int32_t HAND_OFF_FORMAT_MARKER = 512;
constexpr int32_t HAND_OFF_TRAILER = 0;

// Tags of the screen-state stream, in the only order the reader accepts them.
constexpr int32_t TAG_STANDARD_MODE = 256;  // mode
constexpr int32_t TAG_CUSTOM_IMAGE = 257;   // mode, width, height
constexpr int32_t TAG_TEXT_SIZE = 258;      // columns, rows; only right after 256
constexpr int32_t TAG_FONT = 259;           // font handle
constexpr int32_t TAG_PAGE = 260;           // page number, pixels, 176-byte record; repeated
constexpr int32_t TAG_PAGES = 261;          // active page, visual page
constexpr int32_t TAG_PALETTE = 262;        // 256 colours, then the end tag
constexpr int32_t TAG_END = 511;

// Stored fonts above this are not built in; the page keeps its own.
constexpr int32_t LAST_STORED_FONT = 31;

// The directory store: the stored directory, zero-terminated. A longer directory is read and
// dropped past the store's end and no directory change is made with the cut text.
constexpr int32_t HAND_OFF_DIRECTORY_CAPACITY = 4096;
extern char hand_off_directory[HAND_OFF_DIRECTORY_CAPACITY];

// Limits on what a file may ask for. A text screen of at most 255 x 255 cells, standard or a
// custom text image, keeps its frame within 4080 x 4080 pixels (the largest built-in cell is
// 16 x 16); a custom graphics screen image of at most 4096 x 4096 pixels has a frame of its own
// size. Page numbers above the limit would only grow the page table. A file that asks for more
// is refused with error 75 and the restore goes no further.
constexpr int32_t MAX_HAND_OFF_TEXT_SIDE = 255;
constexpr int32_t MAX_HAND_OFF_IMAGE_SIDE = 4096;
constexpr int32_t MAX_HAND_OFF_PAGE = 1023;

// Runs the hand-off when the command string carries one; otherwise does nothing. Called once,
// first thing on the program thread. Errors are raised and reported at the next checkpoint.
void restore_hand_off();

// The file name at the end of the command string (HAND_OFF_NAME_LENGTH characters and a
// terminating zero) when it carries a hand-off; false otherwise.
bool find_hand_off_name(char* name);

// Reads one little-endian 32-bit word of the file. A read that does not happen because an
// error is pending yields 0, which no element starts with: after a failure the stream ends
// instead of going round again on a stale word.
int32_t read_hand_off_word(int32_t file_number);

// Reads the screen-state stream of an open hand-off file and rebuilds the screen.
void restore_hand_off_screen(int32_t file_number);

// Whether a stored page record (its font already settled) may replace the record of the page
// it lands on: the same kind and size, a built-in font, the cursor inside the text grid, the
// scrolling range inside the rows, the view inside the image and a known coordinate mode. An
// image smaller than one cell may carry only the state the runtime gives it when it is made:
// column 1, row 1 and the rows 1 to 1.
bool stored_record_fits(const Image& stored, const Image& page);

// Replaces a page's record by a stored one, keeping the page's storage, palette, slot
// bookkeeping and lock; a record that does not fit is refused with error 75.
void take_stored_record(Image* page, const uint8_t* record);
