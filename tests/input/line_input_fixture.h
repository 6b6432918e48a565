// A flyby-like screen (mode 12, or mode 0) with the keyboard and strings at their start state,
// and keys put straight into the key buffer for the line editor to read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/display_words.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/stop.h"
#include "input/key_buffer.h"
#include "input/keyboard.h"
#include "input/line_input.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/palette.h"
#include "screen/screen_mode.h"
#include "support/message_boxes.h"
#include "values/rt_string.h"

class LineInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        use_scripted_boxes();
        pending_error = 0;
        event_pending = 0;
        shutting_down = 0;
        init_string_system();
        clear_conventional_memory();
        init_permanent_area();
        empty_string = string_new_in_permanent_area(0, false);
        init_image_table();
        fill_font_tables();
        copy_builtin_palettes();
        copy_builtin_glyphs();
        reset_screen_mode_state();
        reset_keyboard();
        auto_display = 1;
        set_screen_mode(0, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    }

    static void use_mode(int32_t mode) { set_screen_mode(mode, 0, 0, 0, 0, SCREEN_MODE_GIVEN); }

    // Puts the keys into the buffer (at most 15): '\b' is Backspace, '\r' Enter, '\t' Tab.
    static void queue_keys(const std::string& keys) {
        for (unsigned char c : keys) ASSERT_TRUE(put_key_in_buffer(c, c == '\r' ? 0x1C : 0x10));
    }

    static void read_single(const std::string& keys, float* target) {
        queue_keys(keys);
        input_types[1] = TYPE_SINGLE;
        input_targets[1] = target;
        input_line(1, true);
    }

    static std::string read_text(const std::string& keys, uint32_t type = TYPE_STRING) {
        RtString* s = string_new(0, false);
        queue_keys(keys);
        input_types[1] = type;
        input_targets[1] = s;
        input_line(1, true);
        std::string text(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
        string_free(s);
        return text;
    }

    static std::vector<uint8_t> screen_bytes() {
        const Image* image = write_image();
        size_t size = static_cast<size_t>(image->width) * image->height * image->bytes_per_pixel;
        return std::vector<uint8_t>(image->pixels, image->pixels + size);
    }
};
