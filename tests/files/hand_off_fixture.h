// A runtime in its start-up state (80 x 25 text screen, no frame producer) inside a private
// temporary folder that is the current folder while a test runs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/display_words.h"
#include "core/errors.h"
#include "core/file_numbers.h"
#include "core/memory.h"
#include "core/start_words.h"
#include "files/hand_off.h"
#include "screen/font.h"
#include "screen/image.h"
#include "screen/palette.h"
#include "screen/screen_mode.h"
#include "support/message_boxes.h"
#include "values/rt_string.h"
#include "values/string_fixture.h"

// The runtime's screen and strings as start-up leaves them. set_font on a text screen waits
// for frame production while auto_display is set, so it is off: no producer runs here.
inline void start_hand_off_runtime() {
    use_scripted_boxes();
    pending_error = 0;
    event_pending = 0;
    close_all_files();
    init_string_system();
    clear_conventional_memory();
    init_permanent_area();
    init_image_table();
    fill_font_tables();
    copy_builtin_palettes();
    copy_builtin_glyphs();
    reset_screen_mode_state();
    reset_display_words();
    auto_display = 0;
    runtime_loop_started = 0;
    set_screen_mode(0, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    command_string = string_new(0, false);
}

class InTemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        start_hand_off_runtime();
        original_ = std::filesystem::current_path();
        char name[] = "/tmp/flyby-files-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
        ASSERT_EQ(::chdir(folder_.c_str()), 0);
    }
    void TearDown() override {
        close_all_files();
        std::filesystem::current_path(original_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    static bool exists(const std::string& name) {
        struct stat info {};
        return ::lstat(name.c_str(), &info) == 0;
    }

    std::filesystem::path original_;
    std::filesystem::path folder_;
};
