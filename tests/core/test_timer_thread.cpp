// The timer thread waits idle while no timer can fire instead of scanning every millisecond;
// it must still serve lock requests, fire timers switched on meanwhile and stop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "core/errors.h"
#include "core/event_timers.h"
#include "core/stop.h"
#include "platform/time.h"
#include "support/wait_until.h"

namespace {

struct CanFireCase {
    const char* name;
    uint8_t in_use;
    int32_t handler;
    uint8_t switched_on;
    bool can_fire;
};

class EventTimersCanFire : public ::testing::TestWithParam<CanFireCase> {
protected:
    void TearDown() override { init_event_timers(); }
};

TEST_P(EventTimersCanFire, OnlyAnEntryInUseWithAHandlerAndSwitchedOn) {
    init_event_timers();
    EventTimer& t = event_timers[0];
    t.in_use = GetParam().in_use;
    t.handler = GetParam().handler;
    t.switched_on = GetParam().switched_on;
    EXPECT_EQ(event_timers_can_fire(), GetParam().can_fire);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EventTimersCanFire,
    ::testing::Values(CanFireCase{"Idle", 1, 0, 0, false},
                      CanFireCase{"HandlerButSwitchedOff", 1, 3, 0, false},
                      CanFireCase{"SwitchedOnWithoutHandler", 1, 0, 1, false},
                      CanFireCase{"NotInUse", 0, 3, 1, false},
                      CanFireCase{"InUseWithHandlerAndSwitchedOn", 1, 3, 1, true}),
    [](const ::testing::TestParamInfo<CanFireCase>& p) { return std::string(p.param.name); });

TEST(EventTimersCanFire, NotAtStartUp) {
    init_event_timers();
    EXPECT_FALSE(event_timers_can_fire());
}

// Asks the timer thread to stand still and waits for its answer.
bool lock_table() {
    event_timer_lock.store(1);
    wake_timer_thread();
    return wait_until([] { return event_timer_lock.load() == 2; });
}

void unlock_table() {
    event_timer_lock.store(0);
    wake_timer_thread();
}

TEST(TimerThreadConcurrency, IdleThreadAnswersLockRequestsFiresNewTimersAndStops) {
    EXPECT_EXIT(
        {
            init_event_timers();
            std::thread(timer_thread_main).detach();
            sleep_ms(20);  // long enough to be waiting idle
            if (!lock_table()) std::_Exit(1);
            EventTimer& t = event_timers[0];
            t.handler = 1;
            t.interval = 0.02;
            t.switched_on = 1;
            unlock_table();
            if (!wait_until([&] { return t.pending.load() == 1; })) std::_Exit(2);
            if (event_pending.load() != 1) std::_Exit(3);
            // Switched off again, the thread goes back to waiting idle.
            if (!lock_table()) std::_Exit(4);
            t.switched_on = 0;
            t.pending.store(0);
            unlock_table();
            sleep_ms(20);
            if (t.pending.load() != 0) std::_Exit(5);
            keep_timer_thread_awake();
            shutting_down.store(1);
            if (!wait_until([] { return (parked_threads.load() & PARKED_TIMER) != 0; }))
                std::_Exit(6);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Half a second: far more than a few idle looks, far less than a wait that only a wake-up
// would cut short.
template <typename Cond>
bool soon(Cond cond) {
    return wait_until(cond, 500);
}

// Not every writer of the shared words wakes the thread (a program may store them directly):
// a lock request, a timer switched on and a stop are seen all the same, within idle looks.
TEST(TimerThreadConcurrency, IdleThreadSeesWordsStoredWithoutAWake) {
    EXPECT_EXIT(
        {
            init_event_timers();
            std::thread(timer_thread_main).detach();
            sleep_ms(20);
            event_timer_lock.store(1);
            if (!soon([] { return event_timer_lock.load() == 2; })) std::_Exit(1);
            event_timer_lock.store(0);
            sleep_ms(20);  // back to waiting idle
            EventTimer& t = event_timers[0];
            t.handler = 1;
            t.interval = 0.02;
            t.switched_on = 1;
            if (!soon([&] { return t.pending.load() == 1; })) std::_Exit(2);
            t.switched_on = 0;
            sleep_ms(20);
            shutting_down.store(1);
            if (!soon([] { return (parked_threads.load() & PARKED_TIMER) != 0; })) std::_Exit(3);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
