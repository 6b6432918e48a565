/*
 * Tests raising errors, the message and critical-error tables, and the checkpoint report.
 * raise_error keeps the first pending code and sets event_pending; run_checkpoint then reports it
 * in a message box, which the scripted boxes record or print instead of showing. Critical codes
 * show a box and end the process with status 0, so those cases run inside EXPECT_EXIT. Each test
 * starts with the error, pause and stop globals cleared.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/errors.h"
#include "core/stop.h"
#include "platform/time.h"
#include "support/message_boxes.h"

namespace {

class Errors : public ::testing::Test {
protected:
    void SetUp() override {
        use_scripted_boxes();
        pending_error = 0;
        event_pending = 0;
        paused = 0;
        checkpoints_suspended = 0;
        stop_requested = 0;
        shutting_down = 0;
        parked_threads = 0;
    }
};

// 0 and -7 both become 5. A later raise returns the code already kept (5), not its own 53.
TEST_F(Errors, FirstErrorWinsAndNonPositiveCodesBecomeIllegalFunctionCall) {
    EXPECT_EQ(raise_error(0), 5);
    EXPECT_EQ(event_pending.load(), 1);
    EXPECT_EQ(raise_error(53), 5);  // the first error stays
    EXPECT_EQ(pending_error.load(), 5);
    pending_error = 0;
    EXPECT_EQ(raise_error(-7), 5);
    pending_error = 0;
    EXPECT_EQ(raise_error(258), 258);
}

// Codes missing from the table, 0, 11 and 99999 among them, give "Unprintable error".
TEST_F(Errors, MessageTable) {
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {
        {5, "Illegal function call"},
        {15, "Unprintable error"},
        {53, "File not found"},
        {75, "Path/File access error"},
        {258, "Invalid handle"},
        {0, "Unprintable error"},
        {305, "Source memory has been freed"},
        {313, "Source and destination memory have been freed"},
        {11, "Unprintable error"},
        {99999, "Unprintable error"},
    };
    for (const Case& c : cases) EXPECT_STREQ(error_message(c.code), c.text) << c.code;
}

// 11 and 256 take the plain title. 257 gives "#1", while 502, 504 and 518 give "#2", "#4" and
// "#18". 501 and 519 are not critical.
TEST_F(Errors, CriticalTitlesAndTexts) {
    struct Case {
        int32_t code;
        const char* title;
        const char* text;
    } cases[] = {
        {11, "Critical Error", "Division by zero"},  {256, "Critical Error", "Out of stack space"},
        {257, "Critical Error #1", "Out of memory"}, {502, "Critical Error #2", "Out of memory"},
        {504, "Critical Error #4", "Out of memory"}, {518, "Critical Error #18", "Out of memory"},
    };
    for (const Case& c : cases) {
        const char* title = nullptr;
        const char* text = nullptr;
        ASSERT_TRUE(critical_error_texts(c.code, &title, &text)) << c.code;
        EXPECT_STREQ(title, c.title);
        EXPECT_STREQ(text, c.text);
    }
    for (int32_t code : {501, 519, 258, 300, 5, 0}) EXPECT_FALSE(is_critical_error(code)) << code;
}

// A critical code exits as soon as it is raised, with no checkpoint. The expected text is the
// scripted box's printed title, text and style.
TEST_F(Errors, CriticalErrorShowsItsBoxAndExitsWithZero) {
    EXPECT_EXIT(raise_error(504), ::testing::ExitedWithCode(0),
                "BOX\\[Critical Error #4\\|Out of memory\\|0x1000\\]");
    EXPECT_EXIT(raise_error(11), ::testing::ExitedWithCode(0),
                "BOX\\[Critical Error\\|Division by zero\\|0x1000\\]");
}

// With no answers scripted, the box is answered yes. That clears both the error and event_pending
// and requests no stop.
TEST_F(Errors, ReportAnsweredYesClearsTheErrorAndContinues) {
    raise_error(5);
    run_checkpoint(13, 0, nullptr);
    ASSERT_EQ(scripted_boxes().shown.size(), 1u);
    const ShownBox& box = scripted_boxes().shown[0];
    EXPECT_EQ(box.title, "Unhandled Error #5");
    EXPECT_EQ(box.text, "Line: 13 (in main module)\nIllegal function call\nContinue?");
    EXPECT_EQ(box.style, MB_SYSTEM_MODAL | MB_YES_NO);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(event_pending.load(), 0);
    EXPECT_EQ(stop_requested.load(), 0);
}

TEST_F(Errors, UnlistedCodeIsUnprintable) {
    raise_error(15);
    run_checkpoint(2, 0, nullptr);
    ASSERT_EQ(scripted_boxes().shown.size(), 1u);
    EXPECT_EQ(scripted_boxes().shown[0].title, "Unhandled Error #15");
    EXPECT_EQ(scripted_boxes().shown[0].text,
              "Line: 2 (in main module)\nUnprintable error\nContinue?");
}

// A nonzero second argument (40) replaces the checkpoint's own line (7), and the third argument
// names the location.
TEST_F(Errors, AValueAndLocationReplaceTheLine) {
    raise_error(52);
    run_checkpoint(7, 40, "SUBX");
    ASSERT_EQ(scripted_boxes().shown.size(), 1u);
    EXPECT_EQ(scripted_boxes().shown[0].text,
              "Line: 40 (in SUBX)\nBad file name or number\nContinue?");
}

// Raising 305 does not exit. The checkpoint then reports it under a critical title with the line
// and message, style 0, and ends with status 0.
TEST_F(Errors, MemoryRegionCodesAreReportedAsCriticalWithoutChoice) {
    EXPECT_EXIT(
        {
            raise_error(305);
            run_checkpoint(3, 0, nullptr);
        },
        ::testing::ExitedWithCode(0),
        "BOX\\[Critical Error #305\\|Line: 3 \\(in main module\\)\nSource memory has been "
        "freed\\|0\\]");
}

// Answering no must end the process through the stop sequence. _Exit(3) would show that the
// checkpoint returned instead.
TEST_F(Errors, ReportAnsweredNoRequestsTheStopAndParks) {
    EXPECT_EXIT(
        {
            use_scripted_boxes({BUTTON_NO});
            // Stand in for the runtime loop and the timer thread.
            std::thread([] {
                while (!stop_requested.load()) sleep_ms(1);
                // This sets the timer's parked bit that the stop sequence waits for, as the timer
                // thread would.
                parked_threads.fetch_or(PARKED_TIMER);
                run_stop_sequence();
            }).detach();
            raise_error(5);
            run_checkpoint(13, 0, nullptr);
            std::_Exit(3);  // a declined report must never return
        },
        ::testing::ExitedWithCode(0), "Unhandled Error #5");
}

// While checkpoints are suspended, the error and event flag stay in place for a later checkpoint.
TEST_F(Errors, SuspendedCheckpointsDoNothing) {
    raise_error(5);
    checkpoints_suspended = 1;
    run_checkpoint(1, 0, nullptr);
    EXPECT_TRUE(scripted_boxes().shown.empty());
    EXPECT_EQ(event_pending.load(), 1);
    EXPECT_EQ(pending_error.load(), 5);
}

// The 50 ms sleep shows the checkpoint still blocked while paused is set.
TEST_F(Errors, PausedCheckpointWaitsUntilTheFlagClears) {
    paused = 1;
    std::atomic<bool> returned{false};
    std::thread program([&] {
        run_checkpoint(1, 0, nullptr);
        returned = true;
    });
    sleep_ms(50);
    EXPECT_FALSE(returned.load());
    paused = 0;
    program.join();
    EXPECT_TRUE(returned.load());
}

// Alerts use owner 0 even while an owner is set; only show_message_box takes the owner. The owner
// is reset so later tests see none.
TEST_F(Errors, AlertsAreOwnedByNoWindowAndNumbersAreDecimal) {
    set_message_box_owner(1234);
    show_alert("something odd");
    show_alert_number(-42);
    show_message_box("x", "y", MB_OK_ONLY);
    set_message_box_owner(0);
    auto& shown = scripted_boxes().shown;
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, "Alert");
    EXPECT_EQ(shown[0].owner, 0u);
    EXPECT_EQ(shown[1].text, "-42");
    EXPECT_EQ(shown[2].owner, 1234u);
}

}  // namespace
