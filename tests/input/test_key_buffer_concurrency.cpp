#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "input/key_codes.h"
#include "input/keyboard_fixture.h"
#include "input/lock_keys.h"

namespace {

using KeyBufferConcurrency = KeyboardTest;

// The window thread types while the runtime loop thread keeps the lock keys in step and the
// program thread reads: every key typed arrives once, in order.
TEST_F(KeyBufferConcurrency, KeysTypedWhileTheProgramReadsArriveInOrder) {
    constexpr int KEYS = 5000;
    std::atomic<bool> typing_done{false};

    std::thread window([&] {
        for (int i = 0; i < KEYS; ++i) {
            while (key_buffer_count() == KEY_BUFFER_CAPACITY) std::this_thread::yield();
            int32_t code = 'a' + i % 26;
            key_press(code);
            key_release(code);
        }
        typing_done = true;
    });
    std::thread runtime_loop([&] {
        LockKeyState state{};
        for (int i = 0; !typing_done.load(); ++i) {
            state.caps_lock_on = i % 2 == 0;
            state.scroll_lock_on = i % 3 == 0;
            synchronise_lock_keys_with(state);
            std::this_thread::yield();
        }
    });

    std::vector<char> received;
    int32_t mark = temporary_mark();
    while (received.size() < static_cast<size_t>(KEYS)) {
        RtString* key = read_key();
        if (key->length == 1) received.push_back(static_cast<char>(key->data[0]));
        ASSERT_LE(key->length, 1);
        release_temporaries(mark, 0);
    }
    window.join();
    runtime_loop.join();

    for (int i = 0; i < KEYS; ++i) ASSERT_EQ(received[i], 'a' + i % 26) << "key " << i;
    EXPECT_EQ(key_buffer_count(), 0);
    EXPECT_EQ(key_is_down('a'), 0);
}

// A storm that overruns the reader: the buffer drops what does not fit, and exactly the
// keystrokes the producer got in come out, in order and intact.
TEST_F(KeyBufferConcurrency, AStormDropsWhatDoesNotFitAndCorruptsNothing) {
    constexpr int KEYS = 50000;
    std::vector<Keystroke> accepted;
    std::atomic<bool> done{false};

    std::thread producer([&] {
        for (int i = 0; i < KEYS; ++i) {
            // Bursts of 50 keys, each after the reader has emptied the buffer.
            if (i % 50 == 0)
                while (key_buffer_count() != 0) std::this_thread::yield();
            uint8_t c = static_cast<uint8_t>(1 + i % 255);
            uint8_t s = static_cast<uint8_t>(i / 255);
            if (put_key_in_buffer(c, s)) accepted.push_back({c, s});
        }
        done = true;
    });

    std::vector<Keystroke> received;
    uint8_t c = 0, s = 0;
    for (;;) {
        bool finished = done.load();
        while (take_key_from_buffer(&c, &s)) received.push_back({c, s});
        if (finished) break;
    }
    producer.join();
    while (take_key_from_buffer(&c, &s)) received.push_back({c, s});

    EXPECT_LT(accepted.size(), static_cast<size_t>(KEYS));  // some keys were dropped
    EXPECT_GE(accepted.size(), static_cast<size_t>(KEYS / 50 * KEY_BUFFER_CAPACITY));
    EXPECT_EQ(received, accepted);
}

}  // namespace
