/*
 * Checks how mouse and keyboard events are recorded in two places. One is a ring queue of mouse
 * event records with write and read indices. The other is a per-device history of state snapshots
 * that grows as events change a device. SetUp gives every test an empty queue and two snapshots
 * per device, and clears the keyboard and the exit, stop and pause flags. The helpers read records
 * and snapshots counted back from the newest.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/input_devices.h"
#include "core/stop.h"
#include "input/key_codes.h"
#include "input/keyboard.h"
#include "present/device_states.h"
#include "present/mouse_input.h"
#include "present/mouse_queue.h"
#include "present/runtime_handle_lists.h"
#include "present/window_hooks.h"

namespace {

class InputRecording : public ::testing::Test {
protected:
    void SetUp() override {
        // The handle lists and the default queue are process-wide, so they are created on the
        // first test only and reused after that.
        static bool lists_made = false;
        if (!lists_made) {
            create_runtime_handle_lists();
            create_default_mouse_queue();
            lists_made = true;
        }
        MouseEventQueue* q = queue();
        q->write = 0;
        q->read = 0;
        // The ring holds size + 1 records, and every one of them is zeroed.
        std::memset(q->ring, 0, (static_cast<size_t>(q->size) + 1) * sizeof(MouseEventRecord));
        // Fresh two-snapshot histories.
        if (input_devices) {
            // Devices are indexed from 1 to input_device_count, so each history is freed before
            // register_input_devices builds new ones.
            for (int i = 1; i <= input_device_count; ++i) std::free(input_devices[i].state_history);
        }
        register_input_devices();
        reset_keyboard();
        exit_request = 0;
        stop_requested = 0;
        paused = 0;
    }

    static MouseEventQueue* queue() { return mouse_queue(current_mouse_queue); }
    static const MouseEventRecord& record(int back) {
        MouseEventQueue* q = queue();
        // Steps back from write and wraps over the size + 1 records, adding the ring length first
        // so the index never goes negative.
        return q->ring[(q->write - back + q->size + 1) % (q->size + 1)];
    }
    static InputDevice* mouse() { return registered_device(MOUSE_DEVICE); }
    static InputDevice* keyboard() { return registered_device(KEYBOARD_DEVICE); }
    static const uint8_t* snapshot(InputDevice* d, int back) {
        // Snapshots are stored oldest first, state_record_size bytes each, so back 0 is the last
        // of state_count.
        return d->state_history +
               static_cast<size_t>(d->state_count - 1 - back) * d->state_record_size;
    }
};

TEST_F(InputRecording, ButtonsKeepTheOtherButtonsBitsAndSnapshotTheFirstThree) {
    record_mouse_button(0, true, 10, 20);
    record_mouse_button(2, true, 11, 21);
    record_mouse_button(0, false, 12, 22);
    EXPECT_EQ(queue()->write, 3);
    // Each record carries the whole button mask: pressing 2 while 0 is held gives 0x5, and
    // releasing 0 leaves 0x4.
    EXPECT_EQ(record(2).buttons, 0x1u);
    EXPECT_EQ(record(1).buttons, 0x5u);
    EXPECT_EQ(record(0).buttons, 0x4u);
    EXPECT_EQ(record(0).x, 12);
    EXPECT_EQ(record(0).y, 22);
    InputDevice* m = mouse();
    // The two snapshots from SetUp plus one per button event make 5.
    ASSERT_EQ(m->state_count, 5);
    EXPECT_EQ(snapshot_button(m, snapshot(m, 0), 0), 0);
    EXPECT_EQ(snapshot_button(m, snapshot(m, 0), 2), 1);
    EXPECT_EQ(snapshot_button(m, snapshot(m, 1), 0), 1);
    EXPECT_GT(snapshot_serial(m, snapshot(m, 0)), snapshot_serial(m, snapshot(m, 1)));
    // Extra buttons are recorded in the queue only; huge numbers set no bit at all.
    record_mouse_button(7, true, 0, 0);
    record_mouse_button(40, true, 0, 0);
    // Button 7 adds 0x80 to the held 0x4, while button 40 sets no bit, so the mask stays 0x84.
    // Neither adds a snapshot.
    EXPECT_EQ(record(1).buttons, 0x84u);
    EXPECT_EQ(record(0).buttons, 0x84u);
    EXPECT_EQ(m->state_count, 5);
}

TEST_F(InputRecording, TheWheelIsAPressAndReleaseOfButtonFourOrFive) {
    // One wheel step adds two snapshots and two records: a press reading -1 on axis 2 with bit
    // 0x8, then the release back to 0.
    record_mouse_wheel(0, 1, 5, 6);
    InputDevice* m = mouse();
    ASSERT_EQ(m->state_count, 4);
    EXPECT_EQ(snapshot_wheel(m, snapshot(m, 1), 2), -1.0f);
    EXPECT_EQ(snapshot_wheel(m, snapshot(m, 0), 2), 0.0f);
    EXPECT_EQ(record(1).buttons, 0x8u);
    EXPECT_EQ(record(0).buttons, 0x0u);
    record_mouse_wheel(0, -1, 5, 6);
    EXPECT_EQ(snapshot_wheel(m, snapshot(m, 1), 2), 1.0f);
    EXPECT_EQ(record(1).buttons, 0x10u);
    record_mouse_wheel(0, 0, 5, 6);
    // A zero delta records nothing, so the count stays at the 6 from the two steps.
    EXPECT_EQ(m->state_count, 6);
}

TEST_F(InputRecording, MotionAppendsTwoRecordsAndNormalisedAxes) {
    record_mouse_button(1, true, 0, 0);
    record_mouse_motion(639, 100, 640, 400);
    EXPECT_EQ(record(0).x, 639);
    EXPECT_EQ(record(1).x, 639);
    // Both motion records keep the held button 1, bit 0x2.
    EXPECT_EQ(record(0).buttons, 0x2u);
    InputDevice* m = mouse();
    EXPECT_FLOAT_EQ(snapshot_axis(m, snapshot(m, 0), 0), 1.0f);
    // Axes map pixels 0 to size-1 onto -1 to 1. So x 639 of 640 gives 1, and y 100 of 400 gives
    // 100/399*2-1.
    EXPECT_FLOAT_EQ(snapshot_axis(m, snapshot(m, 0), 1), 100.0f / 399 * 2 - 1);
    record_mouse_motion(-50, 5000, 640, 400);  // outside the window while a button is held
    // Positions outside the window are clamped to the ends, -1 and 1.
    EXPECT_FLOAT_EQ(snapshot_axis(m, snapshot(m, 0), 0), -1.0f);
    EXPECT_FLOAT_EQ(snapshot_axis(m, snapshot(m, 0), 1), 1.0f);
    // Before the first frame the frame size is 0: the axes stay 0 instead of dividing by 0.
    record_mouse_motion(10, 10, 0, 0);
    EXPECT_EQ(snapshot_axis(m, snapshot(m, 0), 0), 0.0f);
    // A size of 1 leaves a span of 0 pixels as well, so this axis also stays 0.
    record_mouse_motion(10, 10, 1, 1);
    EXPECT_EQ(snapshot_axis(m, snapshot(m, 0), 1), 0.0f);
}

TEST_F(InputRecording, TheQueueRingDropsItsOldestRecord) {
    for (int i = 0; i < 70000; ++i) record_mouse_button(0, i % 2 == 0, i % 1000, 0);
    MouseEventQueue* q = queue();
    EXPECT_EQ(q->write, 70000 % 65536);
    // After 70000 writes to a 65536-record ring, read sits one past write: the oldest record is
    // dropped, not the new one.
    EXPECT_EQ(q->read, (q->write + 1) % 65536);
}

TEST_F(InputRecording, HistoriesDoubleUpTo1024SnapshotsThenDropTheOldest) {
    InputDevice* m = mouse();
    // 3000 events would need 3002 snapshots. The history stops at DEVICE_HISTORY_LIMIT by dropping
    // the oldest, and the newest two stay consecutive.
    for (int i = 0; i < 3000; ++i) record_mouse_button(0, i % 2 == 0, 0, 0);
    EXPECT_EQ(m->state_capacity, DEVICE_HISTORY_LIMIT);
    EXPECT_EQ(m->state_count, DEVICE_HISTORY_LIMIT);
    EXPECT_EQ(snapshot_button(m, snapshot(m, 0), 0), 0);  // the 3000th was a release
    EXPECT_EQ(snapshot_button(m, snapshot(m, 1), 0), 1);
    EXPECT_EQ(snapshot_serial(m, snapshot(m, 0)), snapshot_serial(m, snapshot(m, 1)) + 1);
}

TEST_F(InputRecording, KeyboardHookRecordsScanCodesOnlyWhenTheyChange) {
    InputDevice* k = keyboard();
    // Pressing a key that is already down or releasing one that is up adds no snapshot, and code
    // 600 is ignored. So SetUp's 2 plus three changes give 5.
    keyboard_message_hook(0x1E, 1);
    keyboard_message_hook(0x1E, 1);  // auto-repeat
    keyboard_message_hook(0x148, 1);
    keyboard_message_hook(0x1E, -1);
    keyboard_message_hook(0x1E, -1);
    keyboard_message_hook(600, 1);  // beyond the keyboard's 512 buttons
    ASSERT_EQ(k->state_count, 5);
    EXPECT_EQ(snapshot_button(k, snapshot(k, 0), 0x1E), 0);
    EXPECT_EQ(snapshot_button(k, snapshot(k, 0), 0x148), 1);
    // Back 2 is the snapshot taken when 0x1E went down, before 0x148 was pressed and 0x1E
    // released.
    EXPECT_EQ(snapshot_button(k, snapshot(k, 2), 0x1E), 1);
}

TEST_F(InputRecording, WithoutRegisteredDevicesNothingIsRecordedAndNothingBreaks) {
    int32_t count = input_device_count;
    // With the count at 0, no device is found, so no history changes, yet the queue still takes
    // the button record and both motion records.
    input_device_count = 0;
    keyboard_message_hook(0x1E, 1);
    record_mouse_button(0, true, 1, 1);
    record_mouse_motion(1, 1, 640, 400);
    input_device_count = count;
    EXPECT_EQ(keyboard()->state_count, 2);
    EXPECT_EQ(mouse()->state_count, 2);
    EXPECT_EQ(queue()->write, 3);  // the queue does not depend on the devices
}

TEST_F(InputRecording, RuntimeEventHookHandlesCloseRequestsAndThePauseKeys) {
    // Handled events return 0; an ordinary key or an unknown event type returns -1 and leaves the
    // key state untouched.
    EXPECT_EQ(runtime_event_hook(RUNTIME_EVENT_CLOSE, 0, 0), 0);
    EXPECT_EQ(exit_request.load(), 1u);
    EXPECT_EQ(runtime_event_hook(RUNTIME_EVENT_KEY, KEY_PAUSE, 1), 0);
    EXPECT_EQ(paused.load(), 1);
    EXPECT_EQ(key_is_down(KEY_PAUSE), 1);
    EXPECT_EQ(runtime_event_hook(RUNTIME_EVENT_KEY, KEY_PAUSE, -1), 0);
    EXPECT_EQ(key_is_down(KEY_PAUSE), 0);
    // Pause sets paused and is still tracked as a key; Break sets stop_requested.
    EXPECT_EQ(runtime_event_hook(RUNTIME_EVENT_KEY, KEY_BREAK, 1), 0);
    EXPECT_EQ(stop_requested.load(), 1);
    EXPECT_EQ(runtime_event_hook(RUNTIME_EVENT_KEY, 'a', 1), -1);
    EXPECT_EQ(runtime_event_hook(3, KEY_PAUSE, 1), -1);
    EXPECT_EQ(key_is_down('a'), 0);
}

}  // namespace
