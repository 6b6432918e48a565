/*
 * Death tests for end_program. Each test runs in a child process that must exit with status 0 and
 * write the expected text to stderr. A detached thread stands in for the runtime loop: it waits
 * for stop_requested (or a delay), reports what the screen shows, sets PARKED_TIMER in
 * parked_threads and calls run_stop_sequence. Other detached threads feed keys through
 * put_key_in_buffer after a delay, so the order of keys and messages on stderr can be checked.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "../input/line_input_fixture.h"
#include "app/program_end.h"
#include "core/stop.h"
#include "input/key_buffer.h"
#include "platform/time.h"

namespace {

using ProgramEnd = LineInputTest;

// The bottom text row of the text screen as characters.
std::string bottom_row_text() {
    const Image* screen = display_image();
    std::string row;
    // Each cell takes two bytes with the character first, so the bottom row starts at (height - 1)
    // * width * 2 and character c is at 2 * c.
    const uint8_t* cells = screen->pixels + (screen->height - 1) * screen->width * 2;
    for (int32_t c = 0; c < screen->width; ++c) row.push_back(static_cast<char>(cells[2 * c]));
    return row;
}

// Stands in for the runtime loop: once the stop is requested, reports what the screen shows
// and runs the stop sequence (which ends the process with status 0).
void stop_when_requested() {
    std::thread([] {
        while (!stop_requested.load()) sleep_ms(1);
        std::fprintf(stderr, "stopped with bottom row [%s]\n", bottom_row_text().c_str());
        // The PARKED_TIMER bit is set before run_stop_sequence, as in every test here.
        parked_threads.fetch_or(PARKED_TIMER);
        run_stop_sequence();
    }).detach();
}

// The 'x' is buffered before end_program runs. The expected stderr puts "key pressed" before
// "stopped", so the stop waits for the space sent 300 ms later, and the bottom row still shows the
// message when it comes.
TEST_F(ProgramEnd, AKeyTypedBeforeTheMessageIsDiscardedAndTheNextOneEnds) {
    EXPECT_EXIT(
        {
            stop_when_requested();
            put_key_in_buffer('x', 0x2D);  // typed before the message appears
            std::thread([] {
                sleep_ms(300);
                std::fprintf(stderr, "key pressed\n");
                put_key_in_buffer(' ', 0x39);
            }).detach();
            end_program();
        },
        ::testing::ExitedWithCode(0),
        "key pressed\nstopped with bottom row \\[Press any key to continue +\\]");
}

TEST_F(ProgramEnd, TheMessageGoesOnTheBottomRowOfAGraphicsScreen) {
    // Mode 12 is a graphics mode; the expected output has the cursor on row 30 with both
    // view-print limits at 30.
    use_mode(12);
    EXPECT_EXIT(
        {
            std::thread([] {
                while (!stop_requested.load()) sleep_ms(1);
                const Image* screen = display_image();
                std::fprintf(stderr, "cursor row %d, range %d-%d\n", screen->cursor_row,
                             screen->view_print_top, screen->view_print_bottom);
                parked_threads.fetch_or(PARKED_TIMER);
                run_stop_sequence();
            }).detach();
            put_key_in_buffer(' ', 0x39);
            std::thread([] {
                // As in the first test, the space buffered before end_program is discarded; this
                // second one ends the wait.
                sleep_ms(200);
                put_key_in_buffer(' ', 0x39);
            }).detach();
            end_program();
        },
        ::testing::ExitedWithCode(0), "cursor row 30, range 30-30");
}

// No key is ever sent. After 150 ms, bit 1 is set in exit_request and the stop sequence runs; an
// empty pattern accepts any stderr, so only status 0 is checked.
TEST_F(ProgramEnd, ShuttingDownWhileWaitingParksTheProgram) {
    EXPECT_EXIT(
        {
            std::thread([] {
                sleep_ms(150);
                exit_request.fetch_or(1);
                parked_threads.fetch_or(PARKED_TIMER);
                run_stop_sequence();
            }).detach();
            end_program();
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
