// Every keyboard test starts from the start-up state: no key held, empty key buffer and
// queues, windowed presentation, no pause, no error, no stop request.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/display_words.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/stop.h"
#include "input/fullscreen_cycle.h"
#include "input/key_buffer.h"
#include "input/key_pairing.h"
#include "input/keyboard.h"
#include "support/message_boxes.h"
#include "values/rt_string.h"

using Keystroke = std::pair<int, int>;  // character byte, scan-code byte

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        use_scripted_boxes();
        init_string_system();
        clear_conventional_memory();
        init_permanent_area();
        reset_keyboard();
        reset_key_pairing();
        reset_fullscreen_state();
        reset_display_words();
        paused = 0;
        event_pending = 0;
        pending_error = 0;
        stop_requested = 0;
        exit_request = 0;
        exit_trapping = 0;
    }

    static std::vector<Keystroke> take_all_keystrokes() {
        std::vector<Keystroke> keys;
        uint8_t c = 0, s = 0;
        while (take_key_from_buffer(&c, &s)) keys.push_back({c, s});
        return keys;
    }

    // Key-hit values, with the keypad flag.
    static std::vector<std::pair<int32_t, int32_t>> take_all_key_hits() {
        std::vector<std::pair<int32_t, int32_t>> hits;
        int32_t value = 0, keypad = 0;
        while (take_key_hit(&value, &keypad)) hits.push_back({value, keypad});
        return hits;
    }

    static std::vector<int> take_all_scan_codes() {
        std::vector<int> codes;
        uint8_t code = 0;
        while (take_scan_code(&code)) codes.push_back(code);
        return codes;
    }
};
