/*
 * Exercises the text printing of the runtime: print, print_statement, prepare_print, print_width,
 * set_view_print and new_line. Results are checked through the cursor fields, print_hold, and the
 * cell or pixel bytes of the image. Each fixture first calls start_text_screen and may then select
 * mode 12, whose 640x480 image holds 30 rows of 8x16 cells. One parameterised suite runs the
 * cursor rules in both mode 0 and mode 12. The shared pending_error is reset between cases,
 * because a raised error stops every printing call until it is cleared.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "platform/time.h"
#include "screen/clear_screen.h"
#include "screen/palette.h"
#include "screen/text_output.h"
#include "screen/text_fixture.h"

namespace {

// Values that pending_error is compared against after a call rejects its arguments.
constexpr int32_t ILLEGAL = 5;
constexpr int32_t INVALID_HANDLE = 258;

// 73 bytes, as asserted in the first test: printed as a statement, it fills columns 1 to 73 of one
// row.
const std::string TITLE =
    "Vorbeiflug eines Himmelsobjektes an einer 'Sonne' (Fixstern) ohne Einfang";
// 69 bytes, including the single byte 0x81, which must draw as one cell.
const std::string MASS_PROMPT =
    "Wert f\x81r Sonnenmasse eingeben [ 1 (kleine Masse)...30(grosse Masse) ]";

struct Cursor {
    int column;
    int row;
};

// hold defaults to 0, so a check that does not pass it also asserts that no print is being held.
void expect_cursor(const Image* image, int column, int row, int hold = 0) {
    EXPECT_EQ(image->cursor_column, column);
    EXPECT_EQ(image->cursor_row, row);
    EXPECT_EQ(image->print_hold, hold);
}

// Rows written relative to the bottom of the scrolling range, so that one table serves the
// text screen (bottom 24) and mode 12 (bottom 29).
constexpr int BOTTOM = 1000;
// LAST resolves to view_print_bottom + 1: row 25 on the text screen and row 30 in mode 12.
constexpr int LAST = BOTTOM + 1;  // the last row, outside the range
// Any row from 900 upward counts as relative to the range bottom, so BOTTOM - 1 also resolves. In
// mode 12, BOTTOM - 1 gives 28, BOTTOM gives 29 and LAST gives 30, while a plain 3 stays 3.
int resolve_row(const Image* image, int row) {
    return row >= BOTTOM - 100 ? row - BOTTOM + image->view_print_bottom : row;
}

// The flyby program's screen: the start-up text screen, then mode 12.
class FlybyScreen : public ::testing::Test {
protected:
    // The text screen is started before mode 12 is selected, and screen points at the mode-12
    // image.
    void SetUp() override {
        start_text_screen();
        screen = select_screen_mode(12);
        ASSERT_EQ(pending_error.load(), 0);
    }
    Image* screen = nullptr;
};

TEST_F(FlybyScreen, TitleEmptyLinePromptAndInputMarkMoveTheCursor) {
    ASSERT_EQ(TITLE.size(), 73u);
    ASSERT_EQ(MASS_PROMPT.size(), 69u);

    print_statement(TITLE);
    for (int i = 0; i < 73; ++i) ASSERT_TRUE(shows(screen, i + 1, 1, uint8_t(TITLE[i])));
    size_t ink = 0;
    // Every ink pixel must lie within x 0..583 (73 cells of 8 pixels) and y 0..15, the first cell
    // row.
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (byte_at(screen, x, y) == 0) continue;
            ASSERT_LE(x, 583) << y;
            ASSERT_LE(y, 15) << x;
            ++ink;
        }
    }
    EXPECT_GT(ink, 0u);
    expect_cursor(screen, 1, 2);

    // The empty statement and the 69-byte prompt each end with exactly one row advance. The mark
    // "? " is printed without a newline, so it leaves the cursor after its two cells.
    const struct {
        std::string text;
        bool statement;
        Cursor after;
    } steps[] = {
        {"", true, {1, 3}},           // the empty line
        {MASS_PROMPT, true, {1, 4}},  // the input request
        {"? ", false, {3, 4}},        // the line editor's mark
    };
    for (const auto& step : steps) {
        if (step.statement) {
            print_statement(step.text);
        } else {
            print(step.text, false);
        }
        expect_cursor(screen, step.after.column, step.after.row);
    }
    // The prompt was printed on row 3, and its byte at index 6 falls in column 7.
    EXPECT_TRUE(shows(screen, 7, 3, 0x81));  // the u-umlaut is one byte, one cell
}

// The range covers rows 1 to 29 (pixel rows 0 to 463), and row 30 lies outside it.
TEST_F(FlybyScreen, ScrollOnRow29MovesOnlyTheScrollingRange) {
    fill_rows_with_pattern(screen);
    std::vector<uint8_t> before(screen->pixels, screen->pixels + storage_bytes(screen));
    put_cursor(screen, 1, 29);
    // X is drawn at column 1 of row 29, and the newline then scrolls the range up by one 16-pixel
    // cell row.
    print("X", true);
    expect_cursor(screen, 1, 29);

    auto row_is = [&](int y, const uint8_t* expected) {
        return std::memcmp(screen->pixels + size_t(y) * 640, expected, 640) == 0;
    };
    // Pixel rows 16-463 moved up by 16; the X printed on row 29 went with them to row 28.
    for (int y = 0; y < 432; ++y) ASSERT_TRUE(row_is(y, &before[size_t(y + 16) * 640])) << y;
    EXPECT_TRUE(shows(screen, 1, 28, 'X'));
    // Former row 29 is now pixel rows 432 to 447. It is compared from x = 8 on, because its first
    // cell holds the X.
    for (int y = 432; y < 448; ++y) {
        ASSERT_TRUE(std::memcmp(screen->pixels + size_t(y) * 640 + 8,
                                &before[size_t(y + 16) * 640 + 8], 632) == 0)
            << y;
    }
    const std::vector<uint8_t> background(640, 0);
    // The new bottom row of the range is cleared to background 0.
    for (int y = 448; y < 464; ++y) ASSERT_TRUE(row_is(y, background.data())) << y;
    // Row 30 lies outside the range and keeps its old pixels.
    for (int y = 464; y < 480; ++y) ASSERT_TRUE(row_is(y, &before[size_t(y) * 640])) << y;
}

TEST_F(FlybyScreen, ProgramEndPrintsOnTheLastRowAlone) {
    fill_rows_with_pattern(screen);
    std::vector<uint8_t> before(screen->pixels, screen->pixels + storage_bytes(screen));
    // 480 / 16 = 30 text rows.
    const int bottom = screen->height / font_cell_height(screen->font);
    ASSERT_EQ(bottom, 30);
    // Setting the range moves the cursor to column 1 of its top row.
    set_view_print(bottom, bottom, true);
    expect_cursor(screen, 1, 30);
    print("", true);  // scrolls the one-row range: clears row 30
    print("Press any key to continue", false);

    // 464 * 640 bytes are rows 1 to 29, which the one-row scroll must not touch.
    EXPECT_EQ(std::memcmp(screen->pixels, before.data(), 464 * 640), 0);
    const std::string message = "Press any key to continue";
    for (size_t i = 0; i < message.size(); ++i) {
        EXPECT_TRUE(shows(screen, int(i) + 1, 30, uint8_t(message[i])));
    }
    // Past the 25 message cells (x >= 200), row 30 is all background, because the scroll cleared
    // it.
    for (int y = 464; y < 480; ++y) {
        for (int x = int(message.size()) * 8; x < 640; ++x) ASSERT_EQ(byte_at(screen, x, y), 0);
    }
    expect_cursor(screen, 26, 30);
}

TEST_F(FlybyScreen, TabOnAFixedWidthFontPrintsSpacesInTheBackground) {
    // The fill value 5 shows which pixels the tab overwrites.
    std::memset(screen->pixels, 5, storage_bytes(screen));
    put_cursor(screen, 1, 1);
    print("\t", false);
    // From column 1, the next tab stop is column 9, so 8 spaces are drawn in background 0,
    // covering x 0..63.
    expect_cursor(screen, 9, 1);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x) ASSERT_EQ(byte_at(screen, x, y), 0) << x << "," << y;
        ASSERT_EQ(byte_at(screen, 64, y), 5);
    }
    EXPECT_EQ(byte_at(screen, 0, 16), 5);
}

TEST_F(FlybyScreen, FormFeedClearsAndPrintsFromTheTop) {
    // Fill value 9 makes any byte the form feed left behind nonzero.
    std::memset(screen->pixels, 9, storage_bytes(screen));
    put_cursor(screen, 40, 12);
    // "ab" is drawn at 40,12. Byte 0x0C then clears the image and homes the cursor, and Z is
    // printed at 1,1.
    print("ab\x0cZ", false);
    expect_cursor(screen, 2, 1);
    EXPECT_TRUE(shows(screen, 1, 1, 'Z'));
    // The nonzero bytes inside the first 8x16 cell are subtracted, so any ink left over lies
    // outside Z's cell.
    size_t ink = nonzero_bytes(screen);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) ink -= byte_at(screen, x, y) != 0;
    }
    EXPECT_EQ(ink, 0u);
}

TEST_F(FlybyScreen, DoubleWidthFontCannotBeMeasured) {
    // After font 17 is selected, both measuring and prepare_print raise INVALID_HANDLE instead of
    // returning a width.
    set_font(17, 0, false);
    ASSERT_EQ(pending_error.load(), 0);
    RtString s = text_of("abc");
    EXPECT_EQ(print_width(&s, 0, false), 0);
    EXPECT_EQ(pending_error.load(), INVALID_HANDLE);
    // Cleared here, because a pending error would make prepare_print do nothing.
    pending_error = 0;
    put_cursor(screen, 3, 1);
    prepare_print(&s);
    EXPECT_EQ(pending_error.load(), INVALID_HANDLE);
}

// Cursor movement, wrapping and print_hold are the same on cells and on glyph pixels.
class BothKinds : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        start_text_screen();
        screen = select_screen_mode(GetParam());
        ASSERT_EQ(pending_error.load(), 0);
    }
    Image* screen = nullptr;
};

INSTANTIATE_TEST_SUITE_P(TextAndMode12, BothKinds, ::testing::Values(0, 12));

// Byte 28 moves right, 29 left, 30 up and 31 down. Wraps and moves stop at the edges of the range.
// On LAST, the cursor only moves within its row. Byte 11 homes the cursor. Bytes 10 and 13 go to
// column 1 of the next row, and 13 from LAST lands on the range bottom.
TEST_P(BothKinds, ControlBytesMoveTheCursorWithinTheRange) {
    const struct {
        uint8_t byte;
        Cursor from;
        Cursor to;
    } cases[] = {
        {28, {5, 3}, {6, 3}},
        {28, {80, 3}, {1, 4}},
        {28, {5, BOTTOM}, {6, BOTTOM}},
        {28, {80, BOTTOM}, {80, BOTTOM}},
        {28, {5, LAST}, {6, LAST}},
        {28, {80, LAST}, {80, LAST}},
        {29, {5, 3}, {4, 3}},
        {29, {1, 3}, {80, 2}},
        {29, {5, 1}, {4, 1}},
        {29, {1, 1}, {1, 1}},
        {29, {1, BOTTOM}, {80, BOTTOM - 1}},
        {29, {1, LAST}, {1, LAST}},
        {29, {5, LAST}, {4, LAST}},
        {30, {5, 3}, {5, 2}},
        {30, {5, 1}, {5, 1}},
        {30, {5, BOTTOM}, {5, BOTTOM - 1}},
        {30, {5, LAST}, {5, LAST}},
        {31, {5, 3}, {5, 4}},
        {31, {5, BOTTOM}, {5, BOTTOM}},
        {31, {5, LAST}, {5, LAST}},
        {11, {5, 7}, {1, 1}},
        {10, {5, 3}, {1, 4}},
        {13, {5, 3}, {1, 4}},
        {13, {5, LAST}, {1, BOTTOM}},
    };
    // The uniform fill lets the loop detect any pixel that a control byte changes.
    std::memset(screen->pixels, 3, storage_bytes(screen));
    const std::vector<uint8_t> before(screen->pixels, screen->pixels + storage_bytes(screen));
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "byte " << int(c.byte) << " from (" << c.from.column
                                          << ", " << c.from.row << ")");
        put_cursor(screen, c.from.column, resolve_row(screen, c.from.row));
        const char byte = char(c.byte);
        print(std::string_view(&byte, 1), false);
        expect_cursor(screen, c.to.column, resolve_row(screen, c.to.row));
        // Starts inside the range must leave the image unchanged, while starts on LAST are exempt
        // from this check.
        if (c.from.row != LAST) {
            ASSERT_EQ(std::memcmp(screen->pixels, before.data(), before.size()), 0);
        }
    }
}

// Stops are at 8k + 1, capped at column 80. For example, from 73 the next stop would be 81, so the
// cursor stays on 80 and the print is held.
TEST_P(BothKinds, TabMovesToTheNextColumnOfForm8kPlus1) {
    const struct {
        int from;
        int to;
        int hold;
    } cases[] = {{1, 9, 0},   {2, 9, 0},   {8, 9, 0},  {9, 17, 0},
                 {73, 80, 1}, {77, 80, 1}, {80, 80, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // Reset per case, because the earlier cases end held.
        screen->print_hold = 0;
        put_cursor(screen, c.from, 3);
        print("\t", false);  // the last byte without newline: held on column 80 at the edge
        expect_cursor(screen, c.to, 3, c.hold);
    }
}

// An 80-byte print without newline leaves the cursor on column 80 with print_hold 1, rather than
// wrapping at once.
TEST_P(BothKinds, EightyCharactersHoldTheCursorOnTheLastColumn) {
    const std::string line(80, 'a');
    print(line, false);
    expect_cursor(screen, 80, 1, 1);
    print("B", false);  // the next non-empty print starts on the next row
    EXPECT_TRUE(shows(screen, 1, 2, 'B'));
    expect_cursor(screen, 2, 2);

    put_cursor(screen, 1, 5);
    print(line, false);
    expect_cursor(screen, 80, 5, 1);
    print("", false);  // empty without newline: still held
    expect_cursor(screen, 80, 5, 1);
    print("", true);  // empty with newline: exactly one row down
    expect_cursor(screen, 1, 6);
}

// A wrap followed at once by a newline advances one row, not two. Bytes 10 and 13 inside the text
// advance a row of their own.
TEST_P(BothKinds, WrapsAndNewlinesCountRowsOnce) {
    const struct {
        const char* what;
        std::string text;
        bool newline;
        bool statement;
        Cursor after;
    } cases[] = {
        {"80 with newline", std::string(80, 'a'), true, false, {1, 2}},
        {"81 with newline", std::string(80, 'a') + "B", true, false, {1, 3}},
        {"160 with newline", std::string(160, 'a'), true, false, {1, 3}},
        {"line feed with newline", "ab\n", true, false, {1, 3}},
        {"carriage return without", "ab\r", false, false, {1, 2}},
        {"statement of 80", std::string(80, 'a'), false, true, {1, 2}},
        {"statement of 81", std::string(81, 'a'), false, true, {1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, because an 80-byte print can leave a hold behind.
        screen->print_hold = 0;
        put_cursor(screen, 1, 1);
        if (c.statement) {
            print_statement(c.text);
        } else {
            print(c.text, c.newline);
        }
        expect_cursor(screen, c.after.column, c.after.row);
    }
    put_cursor(screen, 1, 1);
    print(std::string(80, 'a') + "B", true);
    EXPECT_TRUE(shows(screen, 1, 2, 'B'));
}

// Text fits when column + length - 1 <= 80. For example, 75 + 6 - 1 = 80 fits, but 7 bytes would
// end on 81 and move the cursor to the next row.
TEST_P(BothKinds, PreparePrintStartsANewLineWhenTheTextDoesNotFit) {
    const struct {
        int column;
        int length;
        uint8_t hold;
        Cursor after;
    } cases[] = {
        {75, 6, 0, {75, 3}},   // ends on column 80
        {75, 7, 0, {1, 4}},    // one too many
        {1, 200, 0, {1, 3}},   // column 1: never
        {80, 50, 1, {80, 3}},  // held cursor: the print itself moves on
        {75, 0, 0, {75, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.column << " + " << c.length);
        put_cursor(screen, c.column, 3);
        screen->print_hold = c.hold;
        const std::string text(size_t(c.length), 'x');
        RtString s = text_of(text);
        prepare_print(&s);
        expect_cursor(screen, c.after.column, c.after.row, c.hold);
    }
}

// A range is valid when 1 <= top <= bottom <= rows of text.
TEST_P(BothKinds, SetViewPrintChecksTheRangeAgainstTheTextRows) {
    const int rows = GetParam() == 0 ? 25 : 30;
    const struct {
        int top;
        int bottom;
        bool valid;
    } cases[] = {
        {0, 5, false},      {5, 4, false},   {1, rows + 1, false}, {-1, 3, false},
        {rows, rows, true}, {1, rows, true}, {3, 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.top << "-" << c.bottom);
        pending_error = 0;
        // Each case starts from range 1-2 with the cursor held at 9,2, so a rejected call can be
        // seen to change nothing.
        set_view_print(1, 2, true);
        put_cursor(screen, 9, 2);
        screen->print_hold = 1;
        set_view_print(c.top, c.bottom, true);
        if (c.valid) {
            EXPECT_EQ(pending_error.load(), 0);
            EXPECT_EQ(screen->view_print_top, c.top);
            EXPECT_EQ(screen->view_print_bottom, c.bottom);
            // A valid range homes the cursor to column 1 of the new top row and clears print_hold.
            expect_cursor(screen, 1, c.top);
        } else {
            EXPECT_EQ(pending_error.load(), ILLEGAL);
            EXPECT_EQ(screen->view_print_top, 1);
            EXPECT_EQ(screen->view_print_bottom, 2);
            expect_cursor(screen, 9, 2, 1);
        }
    }
    pending_error = 0;
    // With its last argument false, set_view_print(0, 0, false) resets the range to all rows and
    // homes the cursor.
    set_view_print(0, 0, false);
    EXPECT_EQ(screen->view_print_top, 1);
    EXPECT_EQ(screen->view_print_bottom, rows);
    expect_cursor(screen, 1, 1);
}

TEST_P(BothKinds, PrintWidthCountsCellsOrPixels) {
    // Mode 0 measures in cells and mode 12 in 8-pixel glyph widths. For example, 73 bytes measure
    // 73 in mode 0 and 584 in mode 12.
    const int per_character = GetParam() == 0 ? 1 : 8;
    for (int length : {0, 1, 73}) {
        const std::string text(size_t(length), 'q');
        RtString s = text_of(text);
        EXPECT_EQ(print_width(&s, 0, false), length * per_character);
        EXPECT_EQ(print_width(&s, 0, true), length * per_character);  // page 0
    }
    RtString s = text_of("abc");
    // Page -1 measures 0 and raises INVALID_HANDLE.
    EXPECT_EQ(print_width(&s, -1, true), 0);
    EXPECT_EQ(pending_error.load(), INVALID_HANDLE);
}

TEST_P(BothKinds, NothingHappensWhileAnErrorIsPending) {
    const std::vector<uint8_t> before(screen->pixels, screen->pixels + storage_bytes(screen));
    put_cursor(screen, 7, 4);
    // Once this error is raised, every call below must leave the cursor, the range, the pixels and
    // the error code as they were.
    raise_error(ILLEGAL);
    print("text\n\x0c", true);
    // The other statements of printing wait for the report as well.
    RtString wide = text_of(std::string(78, 'w'));
    prepare_print(&wide);                 // would start a new line
    set_view_print(2, 3, true);           // would set the range and move the cursor
    EXPECT_EQ(print_width(&wide, 0, false), 0);
    expect_cursor(screen, 7, 4);
    EXPECT_EQ(screen->view_print_top, 1);
    EXPECT_EQ(std::memcmp(screen->pixels, before.data(), before.size()), 0);
    EXPECT_EQ(pending_error.load(), ILLEGAL);
}

TEST_P(BothKinds, BellPausesAndDrawsNothing) {
    const std::vector<uint8_t> before(screen->pixels, screen->pixels + storage_bytes(screen));
    put_cursor(screen, 7, 4);
    // The scale shortens the real wait. It is set back to 1 before checking, so later tests run at
    // normal speed.
    set_time_scale(50);  // 250 ms of runtime time pass in 5 ms
    const int64_t start = monotonic_us();
    print("\a\a", false);
    const int64_t elapsed = monotonic_us() - start;
    set_time_scale(1);
    // Two bell bytes must take at least two pauses of BELL_PAUSE_MS each, measured in
    // microseconds.
    EXPECT_GE(elapsed, 2 * BELL_PAUSE_MS * 1000);
    expect_cursor(screen, 7, 4);
    EXPECT_EQ(std::memcmp(screen->pixels, before.data(), before.size()), 0);
}

TEST_P(BothKinds, EveryOtherByteIsPrintedAsACharacter) {
    // A large scale keeps the bell pause for byte 7 short.
    set_time_scale(1000);  // byte 7 pauses
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        // These are the only bytes the tests treat as controls: 7, 9 to 13 and 28 to 31. All
        // others, including 0, 8, 27 and 255, must be drawn as a glyph and advance one column.
        const bool control = code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
        std::memset(screen->pixels, 0, storage_bytes(screen));
        put_cursor(screen, 10, 5);
        const char byte = char(code);
        print(std::string_view(&byte, 1), false);
        if (control) continue;
        EXPECT_TRUE(shows(screen, 10, 5, uint8_t(code)));
        expect_cursor(screen, 11, 5);
    }
    set_time_scale(1);
}

TEST_P(BothKinds, ConsoleImageWritesToStandardOutput) {
    // A console image sends bytes to standard output unchanged, with tabs kept and each newline
    // written as a line feed. Its cursor and pixels are left alone.
    screen->is_console = 1;
    const std::vector<uint8_t> before(screen->pixels, screen->pixels + storage_bytes(screen));
    put_cursor(screen, 4, 4);
    ::testing::internal::CaptureStdout();
    print("abc", false);
    print("d\te", true);
    print("", true);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "abcd\te\n\n");
    expect_cursor(screen, 4, 4);
    EXPECT_EQ(std::memcmp(screen->pixels, before.data(), before.size()), 0);
}

class TextScreen : public ::testing::Test {
protected:
    void SetUp() override {
        screen = start_text_screen();
        ASSERT_EQ(pending_error.load(), 0);
    }
    // Each cell holds two bytes, the character and then the attribute, in 80 columns per row. For
    // example, cell(1, 2) is at offset 160.
    const uint8_t* cell(int column, int row) const {
        return screen->pixels + (size_t(row - 1) * 80 + (column - 1)) * 2;
    }
    Image* screen = nullptr;
};

TEST_F(TextScreen, ScrollMovesRowsUpAndBlanksTheBottomOfTheRange) {
    const struct {
        uint32_t foreground;
        uint32_t background;
        uint8_t attribute;
    } cases[] = {{7, 0, 0x07}, {15, 1, 0x1F}, {31, 4, 0xCF}, {16, 7, 0xF0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.foreground);
        // Each character byte holds its row number and each attribute byte its column number, so a
        // moved row can be identified.
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                uint8_t* p = screen->pixels + (size_t(row - 1) * 80 + (column - 1)) * 2;
                p[0] = uint8_t(row);
                p[1] = uint8_t(column);
            }
        }
        screen->foreground_colour = c.foreground;
        screen->background_colour = c.background;
        // Row 24 is the bottom of the start-up range, so new_line scrolls rather than moving down.
        put_cursor(screen, 30, 24);
        new_line();
        expect_cursor(screen, 1, 24);
        // After the scroll, each row r holds what row r + 1 held.
        for (int row = 1; row <= 23; ++row) ASSERT_EQ(*cell(1, row), row + 1);
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(cell(column, 24)[0], 32);
            ASSERT_EQ(cell(column, 24)[1], c.attribute);
            ASSERT_EQ(cell(column, 25)[0], 25);  // the last row is never scrolled
        }
    }
}

TEST_F(TextScreen, OneRowRangeClearsItsRowOnEveryNewLine) {
    // 80 * 25 * 2 = 4000 bytes, the whole first page.
    for (int i = 0; i < 80 * 25 * 2; ++i) screen->pixels[i] = uint8_t('#');
    set_view_print(25, 25, true);
    // In a one-row range, every newline scrolls the range, which clears row 25.
    print("ABC", true);
    expect_cursor(screen, 1, 25);
    EXPECT_EQ(*cell(1, 25), 32);
    print("DEF", false);
    EXPECT_TRUE(shows(screen, 1, 25, 'D'));
    EXPECT_TRUE(shows(screen, 3, 25, 'F'));
    EXPECT_EQ(*cell(4, 25), 32);
    // 80 * 24 * 2 bytes cover rows 1 to 24, which lie outside the range.
    for (int i = 0; i < 80 * 24 * 2; ++i) ASSERT_EQ(screen->pixels[i], '#') << i;
}

TEST_F(TextScreen, PrintingStaysOnItsPageOfTheTextStore) {
    // The other pages share the fixed store with page 0; nothing printed may reach them.
    const size_t page_bytes = storage_bytes(screen);
    ASSERT_EQ(screen->pixels, screen_text_buffer());
    // The rest of the fixed store, after page 0, is snapshotted so that it can be compared after
    // printing.
    const std::vector<uint8_t> rest(screen_text_buffer() + page_bytes,
                                    screen_text_buffer() + SCREEN_TEXT_SIZE);
    std::mt19937 random(7);
    std::string bytes(200000, ' ');
    for (char& b : bytes) {
        b = char(random() % 256);
        // Bell bytes are replaced so that 200000 bytes print without pauses.
        if (b == CONTROL_BELL) b = 'x';
    }
    for (int round = 0; round < 3; ++round) {
        // The middle round has no trailing newline, so the next round starts from a possibly held
        // cursor.
        print(bytes, round != 1);
        ASSERT_GE(screen->cursor_row, 1);
        ASSERT_LE(screen->cursor_row, 25);
        ASSERT_GE(screen->cursor_column, 1);
        ASSERT_LE(screen->cursor_column, 80);
    }
    EXPECT_EQ(std::memcmp(screen_text_buffer() + page_bytes, rest.data(), rest.size()), 0);
}

// A line whose width is not a multiple of 8 must still end a tab.
TEST(NarrowLines, TabEndsAtTheLineEnd) {
    start_text_screen();
    const struct {
        int width;
        int from;
        const char* text;
        bool newline;
        Cursor after;
        int hold;
    } cases[] = {
        {5, 1, "\tX", false, {2, 2}, 0},    // wraps to column 1 of the next row, X there
        {5, 3, "\t", false, {5, 1}, 1},     // last byte: held on the last column
        {5, 3, "\t", true, {1, 2}, 0},      // with newline: the wrap is the new line
        {45, 41, "\t", false, {45, 1}, 1},  // 45 is not a multiple of 8
        {45, 41, "\t.", false, {2, 2}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " from " << c.from);
        // A fresh image of the case's width with 4 rows is created and used for each case, so no
        // hold or cursor carries over between cases.
        Image* image = use_image(create_image(c.width, 4, 0));
        put_cursor(image, c.from, 1);
        print(c.text, c.newline);
        expect_cursor(image, c.after.column, c.after.row, c.hold);
    }
}

// True-colour images scroll whole pixel rows and fill the bottom of the range unblended.
TEST(TrueColourScroll, BottomRowOfTheRangeGetsTheBackgroundAsItIs) {
    start_text_screen();
    // 48 / 16 = 3 text rows, and the range covers rows 1 to 2.
    Image* image = use_image(create_image(64, 48, 32));  // font 16: rows 1-2 scroll, row 3 not
    ASSERT_EQ(image->view_print_bottom, 2);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(image->pixels);
    // Each pixel is opaque and carries its own index, so a moved row can be identified.
    for (int i = 0; i < 64 * 48; ++i) pixels[i] = 0xFF000000u + uint32_t(i);
    image->background_colour = 0x80123456u;  // half transparent: stored, not blended
    put_cursor(image, 4, 2);
    print("", true);
    expect_cursor(image, 1, 2);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Pixel rows 0 to 15 now hold old row 1 (pixel rows 16 to 31), pixel rows 16 to 31
            // hold the raw background, and row 3 is unchanged.
            const uint32_t want = y < 16   ? 0xFF000000u + uint32_t((y + 16) * 64 + x)
                                  : y < 32 ? 0x80123456u
                                           : 0xFF000000u + uint32_t(y * 64 + x);
            ASSERT_EQ(colour_at(image, x, y), want) << x << "," << y;
        }
    }
}

// Damaged cursors and ranges (a record can come from a file) never lead to a write outside
// the image; the images here are allocated to size, so the sanitizer sees any stray write.
TEST(DamagedState, PrintingNeverWritesOutsideTheImage) {
    start_text_screen();
    // The random bytes include bells, and the large scale keeps their pauses short.
    set_time_scale(1000);
    std::mt19937 random(11);
    std::string bytes(20000, ' ');
    for (char& b : bytes) b = char(random() % 256);
    const struct {
        int column, row, top, bottom;
    } states[] = {
        {0, 0, 1, 24},         {-5, 100, 1, 24},  {32767, 32767, 1, 24},
        {1, 1, -3, 500},       {1, 1, 20, 10},    {80, 25, 25, 25},
        {1, -32768, 1, 32767}, {-32768, 1, 1, 1}, {200, 3, 0, 0},
    };
    const struct {
        int width, height, mode;
    } kinds[] = {{80, 25, 0}, {7, 3, 0}, {64, 48, 12}, {44, 20, 12}, {640, 10, 12}, {24, 40, 32}};
    for (const auto& kind : kinds) {
        for (const auto& s : states) {
            SCOPED_TRACE(::testing::Message()
                         << kind.width << "x" << kind.height << " mode " << kind.mode << ", cursor "
                         << s.column << "," << s.row << " range " << s.top << "-" << s.bottom);
            Image* image = use_image(create_image(kind.width, kind.height, kind.mode));
            put_cursor(image, s.column, s.row);
            // The range is written directly, bypassing the checks that set_view_print makes.
            image->view_print_top = int16_t(s.top);
            image->view_print_bottom = int16_t(s.bottom);
            print(bytes.substr(0, 3000), false);
            // The bytes are left, left, up, tab, right and down, so that cursor movement runs on
            // the damaged state.
            print("\x1d\x1d\x1e\t\x1c\x1f", false);
            new_line();
            RtString text = text_of(bytes);
            prepare_print(&text);
            // Each image is released after its case, so the next one starts fresh.
            destroy_image(write_slot);
        }
    }
    set_time_scale(1);
}

}  // namespace
