// The display-independent half of the message box: answers, key meanings, line splitting and
// the geometry of the dialog, so they can be checked without an X server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int BOX_ANSWER_OK = 1;
constexpr int BOX_ANSWER_YES = 6;
constexpr int BOX_ANSWER_NO = 7;
constexpr uint32_t BOX_STYLE_YES_NO = 0x0004;

// style & 0xF == 4 asks Yes/No; every other style shows OK only.
bool is_yes_no_style(uint32_t style);

// The answer when nobody can be asked (no display, or the display went away while the box was
// up): OK for an OK box, No for a Yes/No box. A Yes/No box is an error report asking whether to
// go on; with nobody to read it, No takes the program's ordinary clean way out instead of
// letting it run on unattended after an error.
int message_box_fallback_answer(uint32_t style);

// The lines of a message, split at '\n'. A '\r' right before the '\n' (or at the very end) is
// dropped; a tab becomes four spaces. An empty text is one empty line.
std::vector<std::string> split_message_lines(std::string_view text);

enum MessageBoxKey { BOX_KEY_YES, BOX_KEY_NO, BOX_KEY_ENTER, BOX_KEY_ESCAPE, BOX_KEY_OTHER };

// What a key answers: Y and N in a Yes/No box, Enter the default button (Yes or OK), Escape
// (and the window manager's close) No or OK. 0 means the key does not answer.
int answer_message_box_key(MessageBoxKey key, bool yes_no);

struct BoxRect {
    int x;
    int y;
    int width;
    int height;
};

// Where everything goes. The window's position is on the screen, everything else inside the
// window. Buttons sit centred in a row along the bottom: Yes then No, or OK alone.
struct MessageBoxLayout {
    BoxRect window;
    int text_x;
    int text_y;  // top of the first line
    int line_height;
    int button_count;
    BoxRect buttons[2];
};

// text_width is the widest line in pixels; label_widths holds button_count label widths.
MessageBoxLayout layout_message_box(int text_width, int line_count, int line_height,
                                    const int* label_widths, int button_count, int screen_width,
                                    int screen_height);

// The index of the button under the window point (x, y), or -1.
int find_message_box_button(const MessageBoxLayout& layout, int x, int y);

// The answer of button index (0 = Yes or OK, 1 = No).
int answer_message_box_button(int index, bool yes_no);
