/*
 * Tests restoring a screen from a hand-off file named at the end of the command string.
 * restore_hand_off reads the file, rebuilds pages, palette, text size and working folder, cuts the
 * tail from the command, and deletes the file only after a clean restore. The tests build files
 * word by word with put_header, put_word, put_page and record_of, or take them whole from
 * hand_off_of_screen; restart followed by restore imitates the next program starting. Round-trip
 * tests compare hand_off_of_screen before and after with first_difference. Hostile files check
 * that each refusal sets a code, leaves the runtime's storage alone, closes the file and applies
 * nothing later in the stream.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "files/hand_off.h"
#include "files/hand_off_fixture.h"
#include "files/hand_off_writer.h"
#include "graphics/lines.h"
#include "present/frame_producer.h"
#include "present/frame_slots.h"
#include "screen/coordinates.h"
#include "screen/image_record.h"
#include "screen/text_output.h"

namespace {

// Only a command string ending in exactly these characters makes restore_hand_off read FILE_NAME;
// the tail and the space before it are then cut from the command.
constexpr char TAIL[] = "(unique-tag:=/@*$+-)chain123.tmp";
constexpr char FILE_NAME[] = "chain123.tmp";
constexpr uint32_t MODE = SCREEN_MODE_GIVEN;
constexpr uint32_t BOTH_PAGES = SCREEN_ACTIVE_PAGE_GIVEN | SCREEN_VISUAL_PAGE_GIVEN;
constexpr uint32_t BOTH_SIZES = TEXT_COLUMNS_GIVEN | TEXT_ROWS_GIVEN;

// The offset of the first byte where two files differ; -1 when they are equal.
long first_difference(const HandOffBytes& a, const HandOffBytes& b) {
    // Bytes are compared up to the shorter length; if they all match, a length mismatch is
    // reported at the shorter length, e.g. sizes 10 and 12 equal in their first 10 bytes give 10.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return long(i);
    }
    return a.size() == b.size() ? -1 : long(n);
}

HandOffBytes empty_screen_file(const std::string& directory = "") {
    // The smallest file the tests treat as valid: a header with the given folder, the end tag and
    // the trailer.
    HandOffBytes file;
    put_header(file, directory);
    put_word(file, TAG_END);
    put_word(file, HAND_OFF_TRAILER);
    return file;
}

void put_cells(Image* text, int column, int row, const std::string& characters, uint8_t attribute) {
    for (size_t i = 0; i < characters.size(); ++i) {
        // Text pages hold two bytes per cell, character then attribute, row by row; e.g. column 3,
        // row 24 of an 80-column page is cell 1923, bytes 3846 and 3847. There is no bounds check,
        // so the caller keeps the run inside the page.
        const size_t cell = size_t(row) * text->width + size_t(column) + i;
        text->pixels[2 * cell] = uint8_t(characters[i]);
        text->pixels[2 * cell + 1] = attribute;
    }
}

Image* page(int32_t number) {
    // pages maps a page number to a slot handle, and image_at turns that handle into the image.
    return image_at(pages[number]);
}

class HandOff : public InTemporaryFolder {
protected:
    void set_command(const std::string& text) { command_string = heap_variable(text); }
    std::string command() const { return text_of(command_string); }
    static std::string current_folder() { return std::filesystem::current_path().string(); }

    // A fresh start-up runtime (screen, strings) in the same folder, as the next program has.
    static void restart() {
        // Closing every numbered file first means each restore starts with number 1 free, as the
        // checks on next_free_file_number expect.
        close_all_files();
        start_hand_off_runtime();
    }

    // Writes the file, names it on the command line after "x" and restores it.
    void restore(const HandOffBytes& file) {
        ASSERT_TRUE(write_file(FILE_NAME, file));
        // restore_hand_off takes no arguments and finds the file only through the command string.
        set_command(std::string("x ") + TAIL);
        restore_hand_off();
    }

    // Restores a file that changes one page record of the start-up text screen and returns
    // whether page 0 then differs from its own record.
    void restore_text_page0_with(const std::function<void(Image&)>& change) {
        // The copy is changed, not page 0 itself, so the file pairs the live page with the altered
        // record, and the live page stays the reference for what a refused record must leave
        // alone.
        Image stored = *page(0);
        change(stored);
        HandOffBytes file;
        put_header(file, "");
        put_page(file, 0, *page(0), record_of(stored));
        put_word(file, TAG_END);
        put_word(file, HAND_OFF_TRAILER);
        restore(file);
    }

    // Descriptors of this process open on a file of that name (in any folder).
    static int descriptors_open_on(const std::string& name) {
        int count = 0;
        // Each entry of /proc/self/fd is a symbolic link to what that descriptor has open, so
        // counting the links whose last name matches shows whether the restore left the file open.
        // An entry that cannot be read gives an empty path and is not counted.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ignored;
            const std::filesystem::path target = std::filesystem::read_symlink(entry, ignored);
            if (target.filename() == name) ++count;
        }
        return count;
    }

    std::string target_folder() {
        // A folder other than the current one, so a restore that changes folder can be seen;
        // create_directory does nothing if the folder exists already.
        const std::filesystem::path target = folder_ / "target";
        std::filesystem::create_directory(target);
        return target.string();
    }
};

// --- Command string ------------------------------------------------------------------------

TEST_F(HandOff, CommandStringTailDecidesWhetherAFileIsRead) {
    struct Case {
        std::string command;
        std::string file;  // created with a valid content before the call
        bool restored;
        std::string command_after;
    } cases[] = {
        {std::string("x ") + TAIL, FILE_NAME, true, "x"},
        {std::string("-a b ") + TAIL, FILE_NAME, true, "-a b"},
        {TAIL, FILE_NAME, true, ""},  // exactly the 32 characters: nothing more is removed
        {std::string(TAIL).substr(1), FILE_NAME, false, ""},  // 31 characters
        {"x (unique-tag:=/@*$+-)chain123.TMP", "chain123.TMP", false, ""},
        {"x (unique-tag:=/@*$+_)chain123.tmp", FILE_NAME, false, ""},
        {"x (unique-tag:=/@*$+-)chain12?.tmp", FILE_NAME, false, ""},
        {"x (unique-tag:=/@*$+-)chain*23.tmp", FILE_NAME, false, ""},
        {"x (unique-tag:=/@*$+-)chain/...tmp", FILE_NAME, false, ""},
        {"x (unique-tag:=/@*$+-)chain1 3.tmp", FILE_NAME, false, ""},
        {"x (unique-tag:=/@*$+-)chain12a.tmp", "chain12a.tmp", false, ""},
        {"x (unique-tag:=/@*$+-)chain123.tmp ", FILE_NAME, false, ""},
    };
    // Each refused case differs from TAIL by one character: letter case, a tag character, a
    // pattern, path or space character, a letter where TAIL has a digit, or a trailing space. For
    // these the file is not read and the command is kept whole.
    for (const Case& c : cases) {
        restart();
        // The file exists in every case, so a refusal shows as the file still being there and the
        // command unchanged.
        ASSERT_TRUE(write_file(c.file, empty_screen_file()));
        set_command(c.command);
        restore_hand_off();
        EXPECT_EQ(pending_error.load(), 0) << c.command;
        EXPECT_EQ(exists(c.file), !c.restored) << c.command;
        EXPECT_EQ(command(), c.restored ? c.command_after : c.command) << c.command;
        // A restored case has already deleted the file, and remove then just returns false.
        std::filesystem::remove(c.file);
    }
}

TEST_F(HandOff, AWildcardInTheNameNeverDeletesAnotherFile) {
    ASSERT_TRUE(write_file("chain123.tmp", empty_screen_file()));
    ASSERT_TRUE(write_file("chain124.tmp", empty_screen_file()));
    // The tail has the right length, but ? is refused, so neither similar name is touched; only
    // the exact name given afterwards is deleted.
    set_command(std::string("x (unique-tag:=/@*$+-)chain12?.tmp"));
    restore_hand_off();
    EXPECT_TRUE(exists("chain123.tmp"));
    EXPECT_TRUE(exists("chain124.tmp"));

    set_command(std::string("x ") + TAIL);
    restore_hand_off();
    EXPECT_FALSE(exists("chain123.tmp"));
    EXPECT_TRUE(exists("chain124.tmp"));
}

// --- Valid files ---------------------------------------------------------------------------

struct TextScreen {
    int32_t columns;
    int32_t rows;
};

class TextRoundTrip : public HandOff, public ::testing::WithParamInterface<TextScreen> {};

TEST_P(TextRoundTrip, TheScreenComesBackAsItWasHandedOver) {
    const TextScreen size = GetParam();
    // 80 x 25 is what the start-up screen already has, so only the other sizes are set.
    if (size.columns != 80 || size.rows != 25)
        set_text_size(0, size.columns, size.rows, BOTH_SIZES);
    ASSERT_EQ(pending_error.load(), 0);
    put_cells(page(0), 0, 0, "Hand-off", 0x1E);
    put_cells(page(0), 3, size.rows - 1, "last row", 0x8C);
    // The cursor column may equal the width: for 80 columns, column 80 lies within 1 to 80.
    page(0)->cursor_column = int16_t(size.columns);
    page(0)->cursor_row = 5;
    page(0)->cursor_visible = 1;
    page(0)->cursor_start_line = 6;
    page(0)->cursor_end_line = 7;
    page(0)->view_print_top = 3;
    // A print range bottom of rows minus 2, e.g. 23 for 25 rows, stays inside 1 to rows as the
    // reader requires.
    page(0)->view_print_bottom = int16_t(size.rows - 2);
    page(0)->foreground_colour = 14;
    page(0)->background_colour = 1;
    page(0)->print_hold = 1;
    // Makes page 2 the active page and page 1 the visual page, creating them; the restore must
    // select the same pair.
    set_screen_mode(0, 0, 2, 1, 0, BOTH_PAGES);
    put_cells(page(2), 10, 2, "page two", 0x4F);
    set_palette_entry(3, 0xFF123456, 0, false);
    page(2)->foreground_colour = 12;
    const std::string target = target_folder();
    // Captured before restart, so the restored runtime can be compared byte for byte with this
    // stream, target folder included.
    const HandOffBytes file = hand_off_of_screen(target);

    restart();
    restore(file);

    EXPECT_EQ(pending_error.load(), 0);
    // folder_ is where the file was written; the restore has since moved into target, so the full
    // path checks the original place.
    EXPECT_FALSE(exists((folder_ / FILE_NAME).string()));
    EXPECT_EQ(command(), "x");
    EXPECT_EQ(current_folder(), target);
    EXPECT_EQ(write_slot, pages[2]);
    EXPECT_EQ(display_slot, pages[1]);
    // A fresh hand-off from the restored screen that is byte-equal to the first one shows every
    // stored page, the palette and the folder came back.
    EXPECT_EQ(first_difference(hand_off_of_screen(target), file), -1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextRoundTrip,
                         ::testing::Values(TextScreen{80, 25}, TextScreen{40, 25},
                                           TextScreen{80, 50}));

TEST_F(HandOff, GraphicsScreenWithSeveralPagesComesBack) {
    // Page 0 is drawn on in mode 12 and gets a world window, so its coordinate mode must survive
    // the round trip.
    set_screen_mode(12, 0, 0, 0, 0, MODE);
    draw_pixel_line(0, 0, 639, 479, 14);
    set_world_window(-630, -450, 630, 450, WORLD_WINDOW_GIVEN);
    page(0)->last_x = 12.5f;
    set_screen_mode(0, 0, 1, 0, 0, BOTH_PAGES);
    draw_pixel_line(0, 479, 639, 0, 11);
    // Pages 0, 1 and 3 exist; page 2 was skipped, so the restore must leave pages[2] at 0.
    set_screen_mode(0, 0, 3, 1, 0, BOTH_PAGES);  // page 2 is never made
    set_font(8, 0, false);
    page(3)->cursor_column = 70;
    page(3)->cursor_row = 55;
    page(3)->foreground_colour = 9;
    set_palette_entry(5, 0xFF010203, 0, false);
    ASSERT_EQ(pending_error.load(), 0);
    const std::string target = target_folder();
    const HandOffBytes file = hand_off_of_screen(target);

    restart();
    restore(file);

    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(current_folder(), target);
    EXPECT_EQ(pages[2], 0);
    EXPECT_EQ(page(0)->coordinate_mode, COORDS_WORLD);
    EXPECT_EQ(page(3)->foreground_colour, 9u);  // the page selection keeps the page's state
    EXPECT_EQ(first_difference(hand_off_of_screen(target), file), -1);
}

TEST_F(HandOff, CustomScreenImagesComeBack) {
    struct Case {
        int32_t mode;
        int32_t width;
        int32_t height;
    } cases[] = {{13, 64, 48},
                 {TRUE_COLOUR_MODE, 33, 17},
                 {256, 100, 40},
                 // Smaller than one cell of the 8 x 16 font: no text row, or no cell at all.
                 {TRUE_COLOUR_MODE, 100, 10},
                 {TRUE_COLOUR_MODE, 7, 3},
                 {13, 5, 20}};
    for (const Case& c : cases) {
        restart();
        // A custom image is made the screen page for each kind and size, including sizes too small
        // for one text cell.
        const int32_t handle = new_image(c.width, c.height, c.mode, true);
        set_screen_mode(handle, 0, 0, 0, 0, MODE);
        draw_pixel_line(0, 0, c.width - 1, c.height - 1, 0xFF00FF00u);
        ASSERT_EQ(pending_error.load(), 0) << c.mode;
        const HandOffBytes file = hand_off_of_screen("");

        restart();
        restore(file);
        EXPECT_EQ(pending_error.load(), 0) << c.mode;
        EXPECT_EQ(page0_adopted, 1) << c.mode;
        EXPECT_EQ(first_difference(hand_off_of_screen(""), file), -1) << c.mode;
    }
}

TEST_F(HandOff, ModeZeroIsNotSelectedAgainWhilePagesAndPaletteAreLoaded) {
    Image* page0 = page(0);
    const int32_t page0_slot = pages[0];
    put_cells(page0, 0, 0, "kept", 0x07);
    HandOffBytes file;
    put_header(file, "");
    put_word(file, TAG_STANDARD_MODE);
    put_word(file, 0);
    put_word(file, TAG_PAGES);
    put_word(file, 2);
    put_word(file, 1);
    put_word(file, TAG_PALETTE);
    // Each entry is its index plus a top byte that cycles, e.g. entry 5 becomes 0x01000005 and
    // entry 4 becomes 0x00000004, so a shifted or dropped entry would not match.
    for (int32_t i = 0; i < PALETTE_ENTRIES; ++i) put_word(file, 0x01000000 * (i & 3) + i);
    put_word(file, TAG_END);
    put_word(file, HAND_OFF_TRAILER);
    restore(file);

    EXPECT_EQ(pending_error.load(), 0);
    // Mode 0 is already the start-up mode; page 0 keeping its slot and its k shows the mode was
    // not selected again, which would have replaced the page.
    EXPECT_EQ(pages[0], page0_slot);
    EXPECT_EQ(page0->pixels[0], 'k');
    EXPECT_EQ(write_slot, pages[2]);
    EXPECT_EQ(display_slot, pages[1]);
    for (int32_t i = 0; i < PALETTE_ENTRIES; ++i) {
        EXPECT_EQ(write_image()->palette[i], uint32_t(0x01000000 * (i & 3) + i)) << i;
    }
    EXPECT_FALSE(exists(FILE_NAME));
}

// --- Files that are missing or short ---------------------------------------------------------

TEST_F(HandOff, AMissingFileIsReportedAtTheFirstCheckpoint) {
    const std::string before = current_folder();
    set_command(std::string("x ") + TAIL);
    // With no file, the tail is still cut from the command, while the folder and the mode stay as
    // they were.
    restore_hand_off();
    EXPECT_EQ(pending_error.load(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(command(), "x");
    EXPECT_EQ(current_folder(), before);
    EXPECT_EQ(image_at(pages[0])->compatible_mode, 0);

    // The error stays pending until the first checkpoint, which shows it in a message box with its
    // number, line and text.
    run_checkpoint(1, 0, nullptr);
    ASSERT_EQ(scripted_boxes().shown.size(), 1u);
    EXPECT_EQ(scripted_boxes().shown[0].title, "Unhandled Error #53");
    EXPECT_EQ(scripted_boxes().shown[0].text,
              "Line: 1 (in main module)\nFile not found\nContinue?");
}

TEST_F(HandOff, AShortFileReadsAsZerosWithoutError) {
    std::filesystem::create_directory("sub");
    HandOffBytes file;
    // No put_header: the marker and a directory length of 100 are followed by only 3 bytes.
    // Reading past the end is no error, so the directory becomes sub and no mode is set.
    put_word(file, HAND_OFF_FORMAT_MARKER);
    put_word(file, 100);  // more directory than the file holds
    put_bytes(file, "sub", 3);
    restore(file);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_STREQ(hand_off_directory, "sub");
    EXPECT_EQ(current_folder(), (folder_ / "sub").string());
    EXPECT_EQ(image_at(pages[0])->compatible_mode, 0);
    EXPECT_FALSE(exists((folder_ / FILE_NAME).string()));
}

// Whether the restore ends cleanly or stops on the way, the file is closed when it returns;
// only a clean restore deletes it.
TEST_F(HandOff, TheFileIsClosedAndItsNumberFreed) {
    HandOffBytes refused_text_size;
    put_header(refused_text_size, "");
    // 300 columns is over the text limit; mode 5 is unknown; and a cursor row of 26 on the 25-row
    // start-up page is refused.
    for (int32_t word : {TAG_STANDARD_MODE, 0, TAG_TEXT_SIZE, 300, 25, TAG_END}) {
        put_word(refused_text_size, word);
    }
    HandOffBytes unknown_mode;
    put_header(unknown_mode, "");
    for (int32_t word : {TAG_STANDARD_MODE, 5, TAG_END}) put_word(unknown_mode, word);
    HandOffBytes refused_record;
    {
        Image stored = *page(0);
        stored.cursor_row = 26;
        put_header(refused_record, "");
        put_page(refused_record, 0, *page(0), record_of(stored));
        put_word(refused_record, TAG_END);
    }
    struct Case {
        const char* what;
        HandOffBytes file;
        int32_t code;
    } cases[] = {
        {"clean", empty_screen_file(), 0},
        {"refused text size", refused_text_size, ERROR_PATH_FILE_ACCESS},
        {"unknown mode", unknown_mode, 5},
        {"refused page record", refused_record, ERROR_PATH_FILE_ACCESS},
    };
    for (const Case& c : cases) {
        restart();
        restore(c.file);
        EXPECT_EQ(pending_error.load(), c.code) << c.what;
        // The number and the descriptor are checked apart, so a freed number with a descriptor
        // still open, or the reverse, each fails one check.
        EXPECT_EQ(next_free_file_number(), 1) << c.what;
        EXPECT_FALSE(file_number_in_use(1)) << c.what;
        EXPECT_EQ(descriptors_open_on(FILE_NAME), 0) << c.what;
        // Only the clean case deletes the file.
        EXPECT_EQ(exists(FILE_NAME), c.code != 0) << c.what;
        std::filesystem::remove(FILE_NAME);
    }
}

// --- The directory store ---------------------------------------------------------------------

TEST_F(HandOff, ADirectoryLongerThanTheStoreIsDroppedAndTheStreamStaysAligned) {
    const std::string before = current_folder();
    // The leading slash makes the value an absolute path, so a cut copy could name a real folder;
    // it is 500 characters longer than the store.
    const std::string long_directory = "/" + std::string(HAND_OFF_DIRECTORY_CAPACITY + 500, 'a');
    HandOffBytes file;
    put_header(file, long_directory);
    put_word(file, TAG_STANDARD_MODE);
    put_word(file, 13);
    put_word(file, TAG_END);
    put_word(file, HAND_OFF_TRAILER);
    restore(file);

    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(image_at(pages[0])->compatible_mode, 13);  // the stream after it was read
    // The store keeps capacity minus one characters plus the terminator.
    EXPECT_EQ(std::strlen(hand_off_directory), size_t(HAND_OFF_DIRECTORY_CAPACITY - 1));
    EXPECT_EQ(current_folder(), before);  // never changed to a cut path
    EXPECT_FALSE(exists(FILE_NAME));
}

TEST_F(HandOff, AHugeDirectoryLengthEndsTheFileWithoutReadingIt) {
    const std::string before = current_folder();
    HandOffBytes file;
    put_word(file, HAND_OFF_FORMAT_MARKER);
    // INT32_MAX directory bytes cannot follow in the file; the reader takes the file as ended, so
    // the mode after it is never applied and no error is raised.
    put_word(file, std::numeric_limits<int32_t>::max());
    put_word(file, TAG_STANDARD_MODE);
    put_word(file, 13);
    restore(file);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(image_at(pages[0])->compatible_mode, 0);
    EXPECT_EQ(current_folder(), before);
}

TEST_F(HandOff, ANegativeDirectoryLengthReadsNoDirectory) {
    const std::string before = current_folder();
    HandOffBytes file;
    put_word(file, HAND_OFF_FORMAT_MARKER);
    // A negative length reads no bytes, and the mode right after it is still applied.
    put_word(file, -5);
    put_word(file, TAG_STANDARD_MODE);
    put_word(file, 13);
    put_word(file, TAG_END);
    put_word(file, HAND_OFF_TRAILER);
    restore(file);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_STREQ(hand_off_directory, "");
    EXPECT_EQ(image_at(pages[0])->compatible_mode, 13);
    EXPECT_EQ(current_folder(), before);
}

// --- Hostile page records --------------------------------------------------------------------

TEST_F(HandOff, RecordsThatDoNotFitTheirPageAreRefused) {
    // Each case breaks one field of the record of the 80 x 25 start-up text page. Size and format
    // fields must match the live page, and fonts 10, 0 and -1 are refused. The cursor must lie in
    // 1 to 80 by 1 to 25, the print range in 1 to 25 with top not after bottom, and the view box
    // in 0 to 79 by 0 to 24 with left not after right.
    struct Case {
        const char* what;
        std::function<void(Image&)> change;
    } cases[] = {
        {"wider", [](Image& i) { i.width = 81; }},
        {"taller", [](Image& i) { i.height = 26; }},
        {"other mode", [](Image& i) { i.compatible_mode = 12; }},
        {"not text", [](Image& i) { i.is_text = 0; }},
        {"bytes per pixel", [](Image& i) { i.bytes_per_pixel = 4; }},
        {"bits per pixel", [](Image& i) { i.bits_per_pixel = 8; }},
        {"colour mask", [](Image& i) { i.colour_mask = 0xFFFFFFFF; }},
        {"font 10", [](Image& i) { i.font = 10; }},
        {"font 0", [](Image& i) { i.font = 0; }},
        {"negative font", [](Image& i) { i.font = -1; }},
        {"cursor column 0", [](Image& i) { i.cursor_column = 0; }},
        {"cursor column 81", [](Image& i) { i.cursor_column = 81; }},
        {"cursor row 0", [](Image& i) { i.cursor_row = 0; }},
        {"cursor row 26", [](Image& i) { i.cursor_row = 26; }},
        {"cursor row -32768", [](Image& i) { i.cursor_row = -32768; }},
        {"range top 0", [](Image& i) { i.view_print_top = 0; }},
        {"range upside down", [](Image& i) { i.view_print_top = 10, i.view_print_bottom = 9; }},
        {"range bottom 26", [](Image& i) { i.view_print_bottom = 26; }},
        {"view left -1", [](Image& i) { i.view_x1 = -1; }},
        {"view right at width", [](Image& i) { i.view_x2 = 80; }},
        {"view bottom at height", [](Image& i) { i.view_y2 = 25; }},
        {"view reversed", [](Image& i) { i.view_x1 = 5, i.view_x2 = 4; }},
        {"coordinate mode 3", [](Image& i) { i.coordinate_mode = 3; }},
    };
    for (const Case& c : cases) {
        restart();
        put_cells(page(0), 0, 0, "own", 0x07);
        // The record before the attempt; after a refusal page 0 must be byte-equal to it, so no
        // field of a refused record is taken.
        const HandOffBytes own = record_of(*page(0));
        restore_text_page0_with(c.change);
        EXPECT_EQ(pending_error.load(), ERROR_PATH_FILE_ACCESS) << c.what;
        EXPECT_EQ(first_difference(record_of(*page(0)), own), -1) << c.what;
        // The tail is cut from the command even when the file is refused.
        EXPECT_EQ(command(), "x") << c.what;
    }
}

TEST_F(HandOff, OtherFieldsAreTakenAsStoredButStorageAndBookkeepingStayTheRuntimes) {
    Image* own = page(0);
    uint8_t* own_pixels = own->pixels;
    uint32_t* own_palette = own->palette;
    const uint32_t own_flags = own->flags;
    restore_text_page0_with([](Image& i) {
        i.font = 40;  // no built-in font: the page keeps its own
        i.foreground_colour = 0xDEADBEEF;
        i.transparent_colour = 3;
        i.print_mode = 77;
        i.cursor_start_line = 200;
        i.world_scale_x = std::numeric_limits<float>::quiet_NaN();
        i.draw_scale = -1e300;
        i.lock_serial = 99;
        i.in_use = 0;
        i.flags = OWNS_PIXELS | 0x100;  // claims storage the text store page does not own
    });
    EXPECT_EQ(pending_error.load(), 0);
    // Font 40 is not taken, and the page keeps its start-up font 16.
    EXPECT_EQ(own->font, 16);
    EXPECT_EQ(own->foreground_colour, 0xDEADBEEFu);
    EXPECT_EQ(own->transparent_colour, 3u);
    EXPECT_EQ(own->print_mode, 77);
    EXPECT_EQ(own->cursor_start_line, 200);
    EXPECT_TRUE(std::isnan(own->world_scale_x));
    EXPECT_EQ(own->draw_scale, -1e300);
    EXPECT_EQ(own->pixels, own_pixels);
    EXPECT_EQ(own->palette, own_palette);
    // lock_serial and in_use keep the runtime's values, 0 and 1, not the stored 99 and 0.
    EXPECT_EQ(own->lock_serial, 0u);
    EXPECT_EQ(own->in_use, 1);
    // The result is the page's own flags plus the stored 0x100, so the stored OWNS_PIXELS claim is
    // not taken over.
    EXPECT_EQ(own->flags, own_flags | 0x100);
}

TEST_F(HandOff, TheTextGridOfAGraphicsPageFollowsTheStoredFont) {
    // On the 640 x 480 mode 12 page, the accepted grid is 80 x 30 cells for font 16, 80 x 60 for
    // font 8 and 40 x 30 for font 17; one past either side is refused.
    struct Case {
        int32_t font;
        int16_t column;
        int16_t row;
        bool accepted;
    } cases[] = {
        {16, 80, 30, true}, {16, 80, 31, false}, {16, 81, 1, false},  {8, 80, 60, true},
        {8, 80, 61, false}, {17, 40, 30, true},  {17, 41, 30, false},
    };
    for (const Case& c : cases) {
        restart();
        set_screen_mode(12, 0, 0, 0, 0, MODE);
        Image stored = *page(0);
        stored.font = c.font;
        stored.cursor_column = c.column;
        stored.cursor_row = c.row;
        HandOffBytes file;
        put_header(file, "");
        put_word(file, TAG_STANDARD_MODE);
        put_word(file, 12);
        put_page(file, 0, *page(0), record_of(stored));
        put_word(file, TAG_END);
        put_word(file, HAND_OFF_TRAILER);
        // Restarted again, so the file is restored onto the start-up screen, not onto the mode 12
        // page it was made from.
        restart();
        restore(file);
        EXPECT_EQ(pending_error.load(), c.accepted ? 0 : ERROR_PATH_FILE_ACCESS) << c.font;
        // A refused record leaves the fresh page's cursor row at 1.
        EXPECT_EQ(page(0)->cursor_row, c.accepted ? c.row : 1) << c.font << " " << c.row;
    }
}

// An image smaller than one cell has an empty text grid. It carries the cursor and scrolling
// range the runtime gives every fresh image (column 1, row 1, rows 1 to 1); nothing beyond
// them, where printing would leave the image, is taken.
TEST_F(HandOff, AnImageSmallerThanACellTakesOnlyTheStateOfAFreshImage) {
    // 100 x 10 holds 100 / 8 = 12 columns but no 16-pixel row, so column 12 is accepted and 13
    // refused. 7 x 3 holds neither, and 7 x 20 holds one row but no column. In every case the row
    // and the print range must stay at 1.
    struct Case {
        int32_t width;
        int32_t height;
        int16_t column;
        int16_t row;
        int16_t top;
        int16_t bottom;
        bool accepted;
    } cases[] = {
        {100, 10, 1, 1, 1, 1, true},   {100, 10, 12, 1, 1, 1, true},  // 12 columns, no row
        {100, 10, 13, 1, 1, 1, false}, {100, 10, 1, 2, 1, 1, false}, {100, 10, 1, 1, 1, 2, false},
        {100, 10, 1, 1, 2, 2, false},  {100, 10, 1, 0, 1, 1, false}, {100, 10, 1, 1, 0, 1, false},
        {7, 3, 1, 1, 1, 1, true},      {7, 3, 2, 1, 1, 1, false},  // no column either
        {7, 3, 0, 1, 1, 1, false},     {7, 3, 1, 2, 1, 1, false},    {7, 3, 1, 1, 1, 2, false},
        {7, 20, 1, 1, 1, 1, true},  // one row, no column
        {7, 20, 2, 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 " cursor " + std::to_string(c.column) + "," +
                                 std::to_string(c.row) + " rows " + std::to_string(c.top) + "-" +
                                 std::to_string(c.bottom);
        restart();
        // Each case starts from a fresh true-colour image of the given size, shown as page 0.
        const int32_t handle = new_image(c.width, c.height, TRUE_COLOUR_MODE, true);
        set_screen_mode(handle, 0, 0, 0, 0, MODE);
        ASSERT_EQ(pending_error.load(), 0) << what;
        // The runtime's own description of the fresh image.
        EXPECT_EQ(page(0)->cursor_column, 1) << what;
        EXPECT_EQ(page(0)->cursor_row, 1) << what;
        EXPECT_EQ(page(0)->view_print_top, 1) << what;
        EXPECT_EQ(page(0)->view_print_bottom, 1) << what;
        Image stored = *page(0);
        stored.cursor_column = c.column;
        stored.cursor_row = c.row;
        stored.view_print_top = c.top;
        stored.view_print_bottom = c.bottom;
        HandOffBytes file;
        put_header(file, "");
        put_word(file, TAG_CUSTOM_IMAGE);
        put_word(file, TRUE_COLOUR_MODE);
        put_word(file, c.width);
        put_word(file, c.height);
        put_page(file, 0, *page(0), record_of(stored));
        put_word(file, TAG_END);
        put_word(file, HAND_OFF_TRAILER);

        restart();
        restore(file);
        EXPECT_EQ(pending_error.load(), c.accepted ? 0 : ERROR_PATH_FILE_ACCESS) << what;
        // A clean restore deletes the file; a refused one leaves it.
        EXPECT_EQ(exists(FILE_NAME), !c.accepted) << what;
        if (c.accepted) {
            EXPECT_EQ(first_difference(record_of(*page(0)), record_of(stored)), -1) << what;
            // Printing from there wraps, tabs and scrolls inside the image (the sanitizer
            // build watches the storage).
            for (int line = 0; line < 3; ++line) {
                print_string(heap_variable("Hand\toff wraps"), line != 1);
            }
            EXPECT_EQ(pending_error.load(), 0) << what;
        }
        std::filesystem::remove(FILE_NAME);
    }
}

// --- Hostile sizes and numbers -----------------------------------------------------------------

TEST_F(HandOff, SizesAndPageNumbersBeyondTheLimitsAreRefused) {
    struct Case {
        const char* what;
        std::vector<int32_t> stream;
        int32_t code;
    } cases[] = {
        {"text columns", {TAG_STANDARD_MODE, 0, TAG_TEXT_SIZE, MAX_HAND_OFF_TEXT_SIDE + 1, 25}, 75},
        {"text rows", {TAG_STANDARD_MODE, 0, TAG_TEXT_SIZE, 80, 40000}, 75},
        {"image width", {TAG_CUSTOM_IMAGE, 13, MAX_HAND_OFF_IMAGE_SIDE + 1, 10}, 75},
        {"image height", {TAG_CUSTOM_IMAGE, 32, 10, 65535}, 75},
        {"text image columns", {TAG_CUSTOM_IMAGE, 0, MAX_HAND_OFF_TEXT_SIDE + 1, 25}, 75},
        {"text image rows", {TAG_CUSTOM_IMAGE, 0, 80, MAX_HAND_OFF_TEXT_SIDE + 1}, 75},
        {"largest text image of the image limit",
         {TAG_CUSTOM_IMAGE, 0, MAX_HAND_OFF_IMAGE_SIDE, MAX_HAND_OFF_IMAGE_SIDE, TAG_FONT, 17},
         75},
        {"page number", {TAG_PAGE, MAX_HAND_OFF_PAGE + 1}, 75},
        {"largest page number", {TAG_PAGE, std::numeric_limits<int32_t>::max()}, 75},
        {"active page", {TAG_PAGES, MAX_HAND_OFF_PAGE + 1, 0}, 75},
        {"visual page", {TAG_PAGES, 0, 1 << 30}, 75},
        {"negative page", {TAG_PAGE, -1}, 5},
        {"empty image", {TAG_CUSTOM_IMAGE, 13, 0, 10}, 5},
        {"unknown mode", {TAG_STANDARD_MODE, 5}, 5},
        {"unknown image kind", {TAG_CUSTOM_IMAGE, 33, 8, 8}, 5},
        {"zero text size", {TAG_STANDARD_MODE, 0, TAG_TEXT_SIZE, 0, 25}, 5},
        {"unknown font", {TAG_FONT, 10}, 258},
        {"palette of a 32-bit screen", {TAG_CUSTOM_IMAGE, 32, 8, 8, TAG_PALETTE, 1}, 5},
    };
    for (const Case& c : cases) {
        restart();
        const int32_t page0_slot = pages[0];
        HandOffBytes file;
        put_header(file, "");
        for (int32_t word : c.stream) put_word(file, word);
        // Whatever follows a refusal is not applied.
        put_word(file, TAG_PAGES);
        put_word(file, 3);
        put_word(file, 3);
        put_word(file, TAG_END);
        restore(file);
        EXPECT_EQ(pending_error.load(), c.code) << c.what;
        // Page 3 shown would mean the trailing page request was applied after the refusal.
        EXPECT_TRUE(page_count <= 3 || display_slot != pages[3]) << c.what;
        // Page 0's slot is checked only for the limit code.
        if (c.code == ERROR_PATH_FILE_ACCESS) {
            EXPECT_EQ(pages[0], page0_slot) << c.what;
        }
        // However far a page number reaches, no more than MAX_HAND_OFF_PAGE + 1 pages are made.
        EXPECT_LE(page_count, MAX_HAND_OFF_PAGE + 1) << c.what;
        EXPECT_EQ(command(), "x") << c.what;
        EXPECT_EQ(next_free_file_number(), 1) << c.what;
        EXPECT_EQ(descriptors_open_on(FILE_NAME), 0) << c.what;
    }
}

// The largest screen each limit lets a file ask for, under every built-in font the file may
// name: the frame production allocates for it stays within 4096 x 4096 pixels. For each limit
// one such frame is also produced, and its slot has that size.
TEST_F(HandOff, TheLargestAcceptedScreensKeepTheirFramesWithinTheBound) {
    constexpr int32_t FRAME_BOUND = 4096;
    struct Screen {
        std::string what;
        std::vector<int32_t> head;  // the side follows twice
    };
    // The text screen plus one custom image for each kind in IMAGE_KINDS.
    std::vector<Screen> screens = {{"text screen", {TAG_STANDARD_MODE, 0, TAG_TEXT_SIZE}}};
    for (const ImageKind& kind : IMAGE_KINDS) {
        screens.push_back({"custom image of mode " + std::to_string(kind.compatible_mode),
                           {TAG_CUSTOM_IMAGE, kind.compatible_mode}});
    }
    auto file_of = [](const Screen& screen, int32_t side, int32_t font) {
        HandOffBytes file;
        put_header(file, "");
        for (int32_t word : screen.head) put_word(file, word);
        for (int32_t word : {side, side, TAG_FONT, font, TAG_END, HAND_OFF_TRAILER}) {
            put_word(file, word);
        }
        return file;
    };
    for (const Screen& screen : screens) {
        // The largest side the reader takes for this screen.
        int32_t side = 0;
        // The image limit is tried first, then the text limit; the first one not refused on size
        // becomes the side.
        for (int32_t candidate : {MAX_HAND_OFF_IMAGE_SIDE, MAX_HAND_OFF_TEXT_SIDE}) {
            restart();
            restore(file_of(screen, candidate, 16));
            std::filesystem::remove(FILE_NAME);
            // Only the size refusal code rules a side out, so a font refusal during the search
            // does not.
            if (pending_error.load() != ERROR_PATH_FILE_ACCESS) {
                side = candidate;
                break;
            }
        }
        ASSERT_NE(side, 0) << screen.what;

        for (int32_t font : {8, 9, 14, 15, 16, 17}) {
            const std::string what =
                screen.what + ", side " + std::to_string(side) + ", font " + std::to_string(font);
            restart();
            restore(file_of(screen, side, font));
            // The size is taken; a font a text screen cannot show is refused on its own.
            const int32_t error = pending_error.load();
            // A graphics screen must take every listed font, while a text screen may refuse one
            // with code 5 and still keeps the size.
            EXPECT_TRUE(error == 0 || (error == 5 && display_image()->is_text)) << what;
            ASSERT_EQ(display_image()->width, side) << what;
            ASSERT_EQ(display_image()->height, side) << what;

            const FrameSize size = frame_size_of(display_image());
            EXPECT_GT(size.width, 0) << what;
            EXPECT_LE(size.width, FRAME_BOUND) << what;
            EXPECT_GT(size.height, 0) << what;
            EXPECT_LE(size.height, FRAME_BOUND) << what;

            // Producing is slow at this size: one frame per limit, with the widest font.
            const bool produce =
                font == 17 &&
                (display_image()->is_text || display_image()->compatible_mode == TRUE_COLOUR_MODE);
            // A frame over the bound has already failed the checks above and is not produced.
            if (!produce || size.width > FRAME_BOUND || size.height > FRAME_BOUND) continue;
            pending_error = 0;
            // Resetting drops earlier frames, so a single produce_frame leaves exactly one slot
            // ready.
            reset_frame_production();
            produce_frame();
            int produced = 0;
            for (const FrameSlot& slot : frame_slots) {
                if (state_of(slot.status.load()) != FRAME_READY) continue;
                ++produced;
                EXPECT_EQ(slot.width, size.width) << what;
                EXPECT_EQ(slot.height, size.height) << what;
            }
            EXPECT_EQ(produced, 1) << what;
        }
    }
    reset_frame_production();  // gives the large frame back
}

// After a refusal every read yields nothing; a stream whose last word read was a page tag
// must still end.
TEST_F(HandOff, AFailureInsideThePageLoopEndsTheStream) {
    set_screen_mode(13, 0, 0, 0, 0, MODE);
    Image stored = *page(0);
    // Row 1000 is far outside the page, so the record is refused.
    stored.cursor_row = 1000;
    HandOffBytes file;
    put_header(file, "");
    put_word(file, TAG_STANDARD_MODE);
    put_word(file, 13);
    put_word(file, TAG_PAGE);
    put_word(file, TAG_PAGE);  // page number 260, the word left behind by the last good read
    // The pixel block is 320 x 200 bytes, the size of the mode 13 page.
    put_bytes(file, page(0)->pixels, 320 * 200);
    put_bytes(file, record_of(stored).data(), IMAGE_RECORD_SIZE);
    // These page tags have no bodies and must not be read as further pages after the refusal.
    for (int i = 0; i < 8; ++i) put_word(file, TAG_PAGE);
    restart();
    restore(file);
    EXPECT_EQ(pending_error.load(), ERROR_PATH_FILE_ACCESS);
    EXPECT_EQ(command(), "x");
}

TEST_F(HandOff, AFolderOrPipeOfThatNameIsNotRead) {
    for (bool pipe : {false, true}) {
        restart();
        ASSERT_EQ(pipe ? ::mkfifo(FILE_NAME, 0600) : ::mkdir(FILE_NAME, 0700), 0);
        set_command(std::string("x ") + TAIL);
        restore_hand_off();  // comes back at once
        EXPECT_EQ(pending_error.load(), ERROR_PERMISSION_DENIED) << pipe;
        // A refused name is not deleted, even though it is no regular file.
        EXPECT_TRUE(exists(FILE_NAME)) << pipe;
        EXPECT_EQ(command(), "x") << pipe;
        std::filesystem::remove(FILE_NAME);
    }
}

}  // namespace
