// Text output at the text cursor of the write image.
//
// print_string interprets the control bytes, draws every other byte as a character, advances
// the cursor, wraps at the right edge and scrolls the scrolling range (rows view_print_top to
// view_print_bottom) when the cursor runs off its bottom. Text images receive cells, graphics
// images glyph pixels; rows outside the scrolling range are never scrolled.
//
// A program's print statement is prepare_print (text), print_string (text, no newline) and
// print_string (empty_string, newline). A print without newline that ends in the last column
// holds the cursor there (print_hold); the next non-empty print starts a new line first.
#pragma once

#include <cstdint>

struct RtString;

// Control bytes of print_string.
constexpr uint8_t CONTROL_BELL = 7;
constexpr uint8_t CONTROL_TAB = 9;
constexpr uint8_t CONTROL_LINE_FEED = 10;
constexpr uint8_t CONTROL_HOME = 11;
constexpr uint8_t CONTROL_FORM_FEED = 12;
constexpr uint8_t CONTROL_CARRIAGE_RETURN = 13;
constexpr uint8_t CONTROL_CURSOR_RIGHT = 28;
constexpr uint8_t CONTROL_CURSOR_LEFT = 29;
constexpr uint8_t CONTROL_CURSOR_UP = 30;
constexpr uint8_t CONTROL_CURSOR_DOWN = 31;

// The bell pauses the program thread; it makes no sound.
constexpr int64_t BELL_PAUSE_MS = 250;

// Prints the text byte by byte on the write image and, with newline, ends with a new line.
// A console image writes the bytes to standard output instead. Nothing happens while an
// error is pending.
void print_string(const RtString* text, bool newline);

// Column 1 of the next row; scrolls the scrolling range by one row when the cursor leaves it.
void new_line();

// Starts a new line first when the text would not fit on the rest of the current line.
void prepare_print(const RtString* text);

// Width of the text in cells (text image) or pixels (graphics image) on the write image, or
// on the given page or image. A bad handle, or a double-width font on a graphics image,
// raises error 258 and gives 0.
int32_t print_width(const RtString* text, int32_t page_or_handle, bool target_given);

// Sets the write image's scrolling range to rows top to bottom (error 5 unless
// 1 <= top <= bottom <= text rows), or without a range to the whole screen including the
// last row. The cursor goes to column 1 of the range's top row and print_hold is cleared.
void set_view_print(int32_t top, int32_t bottom, bool given);
