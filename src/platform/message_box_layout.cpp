/*
 * Turns a message and its style into lines, answers and pixel geometry without touching a display.
 * layout_message_box sizes the window from the widest line and the button labels, clamps it to the
 * screen and centres it. The button rectangles it produces serve find_message_box_button, whose
 * index answer_message_box_button maps to an answer.
 */
#include "platform/message_box_layout.h"

#include <algorithm>

namespace {
constexpr int MARGIN = 20;           // left, right and top of the text
constexpr int TEXT_BUTTON_GAP = 20;  // between the last line and the buttons
constexpr int BOTTOM_MARGIN = 16;    // below the buttons
constexpr int BUTTON_GAP = 12;
constexpr int BUTTON_MIN_WIDTH = 88;
constexpr int BUTTON_MIN_HEIGHT = 28;
constexpr int BUTTON_PADDING = 24;  // around a label, in total
constexpr int WINDOW_MIN_WIDTH = 240;
constexpr int TAB_SPACES = 4;
}  // namespace

bool is_yes_no_style(uint32_t style) {
    // Only the low four bits choose the buttons, so a system-modal Yes/No style of 0x1004 still
    // counts as Yes/No.
    return (style & 0xF) == BOX_STYLE_YES_NO;
}

int message_box_fallback_answer(uint32_t style) {
    return is_yes_no_style(style) ? BOX_ANSWER_NO : BOX_ANSWER_OK;
}

std::vector<std::string> split_message_lines(std::string_view text) {
    // Starting with one empty line makes an empty text a single empty line, and makes a trailing
    // '\n' add a final empty line.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            lines.emplace_back();
        } else if (c == '\r' && (i + 1 == text.size() || text[i + 1] == '\n')) {
            continue;
        } else if (c == '\t') {
            lines.back().append(TAB_SPACES, ' ');
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

int answer_message_box_key(MessageBoxKey key, bool yes_no) {
    switch (key) {
        case BOX_KEY_YES:
            return yes_no ? BOX_ANSWER_YES : 0;
        case BOX_KEY_NO:
            return yes_no ? BOX_ANSWER_NO : 0;
        case BOX_KEY_ENTER:
            return yes_no ? BOX_ANSWER_YES : BOX_ANSWER_OK;
        case BOX_KEY_ESCAPE:
            return yes_no ? BOX_ANSWER_NO : BOX_ANSWER_OK;
        default:
            return 0;
    }
}

MessageBoxLayout layout_message_box(int text_width, int line_count, int line_height,
                                    const int* label_widths, int button_count, int screen_width,
                                    int screen_height) {
    MessageBoxLayout l{};
    button_count = std::clamp(button_count, 1, 2);
    line_count = std::max(line_count, 1);
    l.line_height = std::max(line_height, 1);
    l.button_count = button_count;

    int button_width = BUTTON_MIN_WIDTH;
    for (int i = 0; i < button_count; ++i)
        button_width = std::max(button_width, label_widths[i] + BUTTON_PADDING);
    int button_height = std::max(BUTTON_MIN_HEIGHT, l.line_height + 12);
    int row_width = button_count * button_width + (button_count - 1) * BUTTON_GAP;

    // Example: labels 20 and 30 pixels wide give buttons max(88, 44, 54) = 88 wide and a row of
    // 2*88+12 = 188, so a 100-pixel text gives a width of max(140, 228, 240) = 240.
    int width = std::max({text_width + 2 * MARGIN, row_width + 2 * MARGIN, WINDOW_MIN_WIDTH});
    int height =
        MARGIN + line_count * l.line_height + TEXT_BUTTON_GAP + button_height + BOTTOM_MARGIN;
    // A text wider or taller than the screen is cut off rather than pushing the buttons away.
    if (screen_width > 0) width = std::min(width, screen_width);
    if (screen_height > 0) height = std::min(height, screen_height);

    // Each coordinate is half the spare room. It falls to 0 when the screen size is unknown (0) or
    // when the window was clipped to the screen.
    l.window = {std::max(0, (screen_width - width) / 2), std::max(0, (screen_height - height) / 2),
                width, height};
    l.text_x = MARGIN;
    l.text_y = MARGIN;
    // Example: a 240-wide window with one 88-wide button puts that button at x = (240-88)/2 = 76.
    int x = (width - row_width) / 2;
    int y = height - BOTTOM_MARGIN - button_height;
    for (int i = 0; i < button_count; ++i) {
        l.buttons[i] = {x, y, button_width, button_height};
        x += button_width + BUTTON_GAP;
    }
    return l;
}

int find_message_box_button(const MessageBoxLayout& layout, int x, int y) {
    for (int i = 0; i < layout.button_count; ++i) {
        const BoxRect& b = layout.buttons[i];
        // Rectangles are half-open, so a point on a button's right or bottom edge is outside it.
        if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) return i;
    }
    return -1;
}

int answer_message_box_button(int index, bool yes_no) {
    // In an OK box only index 0 answers; 0 means no answer, as it does in answer_message_box_key.
    if (!yes_no) return index == 0 ? BOX_ANSWER_OK : 0;
    if (index == 0) return BOX_ANSWER_YES;
    if (index == 1) return BOX_ANSWER_NO;
    return 0;
}
