// The program's end on a screen lower than one text cell: a hand-off may leave the screen a
// custom mode-12 image only a few pixels high, which the program's own mode 12 then keeps.
// There is no row for the message, but a key must still end the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "../input/line_input_fixture.h"
#include "app/program_end.h"
#include "core/stop.h"
#include "input/key_buffer.h"
#include "platform/time.h"

namespace {

using ProgramEndLowScreen = LineInputTest;

TEST_F(ProgramEndLowScreen, AKeyEndsTheProgramWhenNoTextRowFits) {
    for (int32_t height : {1, 8, 15}) {
        SCOPED_TRACE(height);
        EXPECT_EXIT(
            {
                const int32_t handle = new_image(640, height, 12, true);
                set_screen_mode(handle, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
                use_mode(12);  // what the program does: the same kind keeps the screen
                if (pending_error.load() != 0 || display_image()->height != height) {
                    std::fprintf(stderr, "no low screen\n");
                    std::_Exit(2);
                }
                std::thread([] {
                    while (!stop_requested.load()) sleep_ms(1);
                    std::fprintf(stderr, "stopped, error %d\n", int(pending_error.load()));
                    parked_threads.fetch_or(PARKED_TIMER);
                    run_stop_sequence();
                }).detach();
                std::thread([] {
                    sleep_ms(200);
                    std::fprintf(stderr, "key pressed\n");
                    put_key_in_buffer(' ', 0x39);
                    sleep_ms(3000);
                    std::fprintf(stderr, "the key did not end the program\n");
                    std::_Exit(3);
                }).detach();
                end_program();
            },
            ::testing::ExitedWithCode(0), "key pressed\nstopped, error 0");
    }
}

}  // namespace
