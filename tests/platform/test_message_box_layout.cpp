/*
 * Tests the display-independent parts of the message box: splitting text into lines, turning a key
 * or button into an answer code, reading style flags, computing a centred window with text and
 * button rectangles, and hit-testing those buttons. The layout is checked through geometric
 * properties (centring, margins, no overlap, edges inside the window) rather than exact pixel
 * values, so margins and button sizes can change without breaking the test.
 */
#include "platform/message_box_layout.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(MessageBoxLines, SplitAtNewlines) {
    struct Case {
        const char* text;
        Lines lines;
    };
    // An empty text still gives one empty line and a trailing newline adds a final empty line; CR
    // is dropped only before a newline or at the end, so a lone CR in mid-line stays, and a tab
    // becomes four spaces.
    const Case cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"Line: 13 (in main module)\nIllegal function call\nContinue?",
         {"Line: 13 (in main module)", "Illegal function call", "Continue?"}},
        {"a\n", {"a", ""}},
        {"\n\n", {"", "", ""}},
        {"a\r\nb\r", {"a", "b"}},
        {"a\rb", {"a\rb"}},
        {"\tx", {"    x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_message_lines(c.text), c.lines) << c.text;
}

TEST(MessageBoxAnswers, KeysAndButtons) {
    struct Case {
        MessageBoxKey key;
        bool yes_no;
        int answer;
    };
    // An OK box can only ever answer OK; Y and N mean nothing there.
    const Case cases[] = {
        {BOX_KEY_YES, true, 6},    {BOX_KEY_NO, true, 7},     {BOX_KEY_ENTER, true, 6},
        {BOX_KEY_ESCAPE, true, 7}, {BOX_KEY_OTHER, true, 0},  {BOX_KEY_YES, false, 0},
        {BOX_KEY_NO, false, 0},    {BOX_KEY_ENTER, false, 1}, {BOX_KEY_ESCAPE, false, 1},
        {BOX_KEY_OTHER, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answer_message_box_key(c.key, c.yes_no), c.answer)
            << "key " << c.key << " yes_no " << c.yes_no;
    // Button 0 is Yes (6) or OK (1); button 1 is No (7), and in an OK box, which has no second
    // button, it gives 0.
    EXPECT_EQ(answer_message_box_button(0, true), 6);
    EXPECT_EQ(answer_message_box_button(1, true), 7);
    EXPECT_EQ(answer_message_box_button(0, false), 1);
    EXPECT_EQ(answer_message_box_button(1, false), 0);
}

TEST(MessageBoxAnswers, StyleAndFallback) {
    // Style codes whose low nibble is 4 count as yes/no whatever higher bits are set; 3 in the low
    // nibble or 0x40 alone do not.
    EXPECT_TRUE(is_yes_no_style(0x1004));
    EXPECT_TRUE(is_yes_no_style(0x0004));
    EXPECT_TRUE(is_yes_no_style(0x0024));
    EXPECT_FALSE(is_yes_no_style(0x1000));
    EXPECT_FALSE(is_yes_no_style(0x0003));
    EXPECT_FALSE(is_yes_no_style(0x0040));
    // With no answer possible, a yes/no style falls back to 7 (No) and any other style, 0
    // included, to 1 (OK).
    EXPECT_EQ(message_box_fallback_answer(0x1004), 7);
    EXPECT_EQ(message_box_fallback_answer(0x1000), 1);
    EXPECT_EQ(message_box_fallback_answer(0), 1);
}

struct LayoutCase {
    const char* name;
    int text_width;
    int lines;
    int line_height;
    int buttons;
    int label_width;
};

class MessageBoxGeometry : public testing::TestWithParam<LayoutCase> {};

TEST_P(MessageBoxGeometry, TextAndButtonsFitCentredWithoutOverlap) {
    const LayoutCase c = GetParam();
    const int labels[2] = {c.label_width, c.label_width};
    MessageBoxLayout l =
        layout_message_box(c.text_width, c.lines, c.line_height, labels, c.buttons, 1024, 768);
    const BoxRect& w = l.window;

    // Integer division: for an odd leftover the extra pixel goes to the right or bottom.
    EXPECT_EQ(w.x, (1024 - w.width) / 2);
    EXPECT_EQ(w.y, (768 - w.height) / 2);
    // text_x serves as the left margin and as the least right margin the text must keep.
    EXPECT_LE(l.text_x + c.text_width, w.width - l.text_x) << "text runs into the right margin";
    ASSERT_EQ(l.button_count, c.buttons);
    EXPECT_LE(l.text_y + c.lines * l.line_height, l.buttons[0].y) << "text overlaps buttons";

    const BoxRect& first = l.buttons[0];
    const BoxRect& last = l.buttons[c.buttons - 1];
    EXPECT_GE(first.x, 0);
    EXPECT_LE(last.x + last.width, w.width);
    EXPECT_LE(first.y + first.height, w.height);
    // Button coordinates are relative to the window; the gaps left of the first and right of the
    // last button may differ by one pixel from rounding.
    EXPECT_LE(std::abs(first.x - (w.width - last.x - last.width)), 1) << "row not centred";
    for (int i = 0; i < c.buttons; ++i) {
        const BoxRect& b = l.buttons[i];
        EXPECT_GE(b.width, c.label_width) << "label wider than its button";
        EXPECT_EQ(b.y, first.y);
        // The hit test includes the left and top edges and excludes the right and bottom ones,
        // returning -1 outside every button.
        EXPECT_EQ(find_message_box_button(l, b.x + b.width / 2, b.y + b.height / 2), i);
        EXPECT_EQ(find_message_box_button(l, b.x, b.y), i);
        EXPECT_EQ(find_message_box_button(l, b.x + b.width, b.y), -1);
        EXPECT_EQ(find_message_box_button(l, b.x, b.y + b.height), -1);
    }
    if (c.buttons == 2) {
        EXPECT_LT(first.x + first.width, l.buttons[1].x) << "Yes and No touch or overlap";
    }
    EXPECT_EQ(find_message_box_button(l, l.text_x, l.text_y), -1);
}

// EmptyAlert has zero text width, and WideLabels has 150-pixel labels, far wider than its text, so
// the buttons set the width.
INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxGeometry,
                         testing::Values(LayoutCase{"EmptyAlert", 0, 1, 17, 1, 20},
                                         LayoutCase{"ErrorReport", 180, 3, 17, 2, 25},
                                         LayoutCase{"LongLine", 600, 1, 17, 1, 20},
                                         LayoutCase{"WideLabels", 40, 2, 30, 2, 150}),
                         [](const testing::TestParamInfo<LayoutCase>& p) {
                             return std::string(p.param.name);
                         });

// 5000 pixels by 200 lines of 17 (3400 pixels) far exceeds 1024x768, so the window is clamped to
// the whole screen at the origin, and both buttons must still lie inside it.
TEST(MessageBoxGeometryLimits, HugeTextIsCutToTheScreenButKeepsItsButtons) {
    const int labels[2] = {25, 20};
    MessageBoxLayout l = layout_message_box(5000, 200, 17, labels, 2, 1024, 768);
    EXPECT_EQ(l.window.x, 0);
    EXPECT_EQ(l.window.y, 0);
    EXPECT_EQ(l.window.width, 1024);
    EXPECT_EQ(l.window.height, 768);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(l.buttons[i].y, 0);
        EXPECT_LE(l.buttons[i].y + l.buttons[i].height, l.window.height);
        EXPECT_LE(l.buttons[i].x + l.buttons[i].width, l.window.width);
    }
}

}  // namespace
