/*
 * Tests the stop path. An untrapped exit request runs the stop sequence, which waits for the
 * program and timer threads to park and then exits with 0. Trapping hides a request, and a
 * checkpoint reached while shutting down parks the program thread. The runtime loop's rest is
 * ended either by the end of the program's quiet wait or by a key.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/display_words.h"
#include "core/errors.h"
#include "core/event_timers.h"
#include "core/stop.h"
#include "platform/time.h"
#include "support/message_boxes.h"

namespace {

TEST(StopSequence, WaitsForTheProgramAndTimerThreadsThenExitsWithZero) {
    use_scripted_boxes();
    EXPECT_EXIT(
        {
            // The program thread idles between checkpoints as a program does.
            std::thread([] {
                for (;;) {
                    // Here a checkpoint runs only when an event is pending, and that is where this
                    // thread parks for the stop.
                    if (event_pending.load()) run_checkpoint(1, 0, nullptr);
                    sleep_ms(10);
                }
            }).detach();
            std::thread(timer_thread_main).detach();
            exit_request.fetch_or(1);
            if (exit_requested_untrapped()) run_stop_sequence();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// An exit request counts only while exit_trapping is 0.
TEST(StopSequence, TrappedExitRequestsDoNotStop) {
    exit_request = 1;
    exit_trapping = 1;
    EXPECT_FALSE(exit_requested_untrapped());
    exit_trapping = 0;
    EXPECT_TRUE(exit_requested_untrapped());
    exit_request = 0;
    EXPECT_FALSE(exit_requested_untrapped());
}

TEST(StopSequence, ParkingAProgramThatIsShuttingDownSetsItsBit) {
    use_scripted_boxes();
    EXPECT_EXIT(
        {
            shutting_down = 1;
            std::thread([] {
                while (!(parked_threads.load() & PARKED_PROGRAM)) sleep_ms(1);
                // The watcher exits with 0 only once the program's parked bit is set. If the
                // checkpoint returned, the _Exit(3) below would end the process instead.
                std::_Exit(0);
            }).detach();
            run_checkpoint(1, 0, nullptr);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RuntimeLoopRest, EndOfTheProgramsQuietWaitWakesARestingLoopOnly) {
    reset_display_words();
    wait_for_runtime_loop_wake(0);  // lowers a wake-up left by an earlier test
    // A rest whose condition is false does not begin, so the quiet end that follows wakes nothing.
    EXPECT_FALSE(begin_runtime_loop_rest([] { return false; }));
    begin_program_quiet();
    end_program_quiet();  // the loop does not rest: nothing is raised
    EXPECT_FALSE(wait_for_runtime_loop_wake(1));

    ASSERT_TRUE(begin_runtime_loop_rest([] { return true; }));
    begin_program_quiet();
    const int64_t start = monotonic_us();
    std::thread program([] {
        sleep_ms(20);
        end_program_quiet();
    });
    // The 10 s limit only bounds a failure; the quiet end from the other thread should wake the
    // loop about 20 ms in.
    EXPECT_TRUE(wait_for_runtime_loop_wake(10000));
    EXPECT_LT(monotonic_us() - start, 5000000) << "the rest was not ended by the program";
    program.join();
    end_runtime_loop_rest();

    // A key ends a rest the same way; without a rest it raises nothing.
    ASSERT_TRUE(begin_runtime_loop_rest([] { return true; }));
    wake_resting_runtime_loop();
    EXPECT_TRUE(wait_for_runtime_loop_wake(10000));
    end_runtime_loop_rest();
    // Once the rest has ended, a key wake raises nothing, so a 1 ms wait finds no wake-up.
    wake_resting_runtime_loop();
    EXPECT_FALSE(wait_for_runtime_loop_wake(1));
}

}  // namespace
