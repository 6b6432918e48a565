// The platform layer without an X server: every function must answer at once with its
// no-display behaviour. Each case runs in a child process whose DISPLAY leads nowhere.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/display.h"
#include "platform/key_state.h"
#include "platform/message_box.h"

namespace {

// Each case runs its body in a death-test child, so setenv and unsetenv and any state the platform
// calls keep stay in that child and never reach other tests.
class NoDisplay : public testing::TestWithParam<const char*> {
protected:
    // nullptr unsets DISPLAY; otherwise it names a display no server listens on.
    void leave_display() const {
        if (GetParam())
            setenv("DISPLAY", GetParam(), 1);
        else
            unsetenv("DISPLAY");
    }
};

TEST_P(NoDisplay, DisplayIsNotReachable) {
    // _Exit ends the child at once with the result as its exit status.
    EXPECT_EXIT(
        {
            leave_display();
            std::_Exit(display_reachable() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_P(NoDisplay, YesNoBoxPrintsTitleAndTextAndAnswersNo) {
    // The pattern is matched against the child's standard error: the title, a colon and the text
    // on one line, with the CP437 bytes converted to UTF-8; exit status 7 is No, because 0x1004 is
    // a yes/no style.
    EXPECT_EXIT(
        {
            leave_display();
            std::_Exit(
                x11_message_box("Line: 13\nGr\x81\xE1"
                                "e \xDB",
                                "Unhandled Error #5", 0x1004, 0));
        },
        testing::ExitedWithCode(7),
        "^Unhandled Error #5: Line: 13\nGr\xC3\xBC\xC3\x9F"
        "e \xE2\x96\x88\n$");
}

// Null text and title print as empty strings around ": ", and style 0 answers 1.
TEST_P(NoDisplay, OkBoxAnswersOkAndSurvivesMissingTexts) {
    EXPECT_EXIT(
        {
            leave_display();
            int first = x11_message_box("Out of memory", "Critical Error #4", 0x1000, 0);
            int second = x11_message_box(nullptr, nullptr, 0, 0);
            std::_Exit(first == 1 && second == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^Critical Error #4: Out of memory\n: \n$");
}

// Each failed check sets its own bit of the exit status, so a nonzero status shows which one
// failed. Each noted press flips scroll_lock_on, so two presses turn it off again, while every
// other field stays false.
TEST_P(NoDisplay, KeyStateIsAllOffButTracksScrollLockPresses) {
    EXPECT_EXIT(
        {
            leave_display();
            auto any = [](const LockKeyState& s, bool scroll) {
                return s.caps_lock_on || s.num_lock_on || s.scroll_lock_on != scroll ||
                       s.scroll_lock_held || s.left_shift_held || s.right_shift_held ||
                       s.left_ctrl_held || s.right_ctrl_held || s.left_alt_held || s.right_alt_held;
            };
            int wrong = 0;
            if (any(query_lock_key_state(), false)) wrong |= 1;
            if (any(query_lock_toggles(), false)) wrong |= 8;
            note_scroll_lock_press();
            if (any(query_lock_key_state(), true)) wrong |= 2;
            if (any(query_lock_toggles(), true)) wrong |= 16;
            note_scroll_lock_press();
            if (any(query_lock_key_state(), false)) wrong |= 4;
            std::_Exit(wrong);
        },
        testing::ExitedWithCode(0), "");
}

// ":4093" is a display number with no server expected, so the connection attempt fails rather than
// reaching a real screen.
INSTANTIATE_TEST_SUITE_P(Platform, NoDisplay, testing::Values(nullptr, ":4093"),
                         [](const testing::TestParamInfo<const char*>& p) {
                             return std::string(p.param ? "UnusedDisplay" : "Unset");
                         });

}  // namespace
