/*
 * Table of key sequences with the keystrokes they must leave in the ring, each a character and
 * scan code pair, and the pause and full-screen state after them. Each row presses its held keys
 * and then its presses, with no releases, on a fresh fixture; BufferTheTableResult compares
 * take_all_keystrokes with the table and expects no stop request in any row.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "input/key_codes.h"
#include "input/keyboard_fixture.h"

namespace {

// The last three fields default to no pause and no request, so most rows give only the first four.
struct KeystrokeCase {
    const char* name;
    std::vector<int32_t> held;  // pressed first and kept down
    std::vector<int32_t> presses;
    std::vector<Keystroke> buffered;
    bool paused = false;
    int32_t fullscreen_request = FULLSCREEN_NO_REQUEST;
    int32_t fullscreen_smooth = 0;
};

std::vector<int32_t> repeated(int32_t code, int n) {
    return std::vector<int32_t>(n, code);
}

std::vector<int32_t> letters(int n) {
    std::vector<int32_t> codes;
    for (int i = 0; i < n; ++i) codes.push_back('a' + i);
    return codes;
}

// a .. o with their scan codes: the first fifteen of sixteen keys typed without reading.
std::vector<Keystroke> first_fifteen_letters() {
    const int scans[] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24};
    std::vector<Keystroke> keys;
    // The sixteenth letter, 'p', is left out because the full ring drops it.
    for (int i = 0; i < 15; ++i) keys.push_back({'a' + i, scans[i]});
    return keys;
}

// Some rows show rules that are easy to miss: Alt gives character 0 and wins over Ctrl, code 200
// with no key keeps scan code 0, 0x9400 is buffered as 0 and its high byte, Shift swaps the keypad
// between digit and navigation, and the key after Pause is consumed.
const KeystrokeCase KEYSTROKE_CASES[] = {
    {"a", {}, {'a'}, {{97, 30}}},
    {"Shift+a arrives as A", {KEY_LEFT_SHIFT}, {'A'}, {{65, 30}}},
    {"Ctrl+a", {KEY_LEFT_CTRL}, {'a'}, {{1, 30}}},
    {"Alt+a", {KEY_RIGHT_ALT}, {'a'}, {{0, 30}}},
    {"Alt wins over Ctrl", {KEY_LEFT_CTRL, KEY_LEFT_ALT}, {'a'}, {{0, 30}}},
    {"F1", {}, {KEY_F1}, {{0, 59}}},
    {"Shift+F1", {KEY_RIGHT_SHIFT}, {KEY_F1}, {{0, 84}}},
    {"Up", {}, {KEY_UP}, {{0, 72}}},
    {"Ctrl+Up", {KEY_RIGHT_CTRL}, {KEY_UP}, {{0, 0x8D}}},
    {"F12 under its own row", {}, {KEY_F12}, {{0, 0x86}}},
    {"Delete", {}, {KEY_DELETE}, {{0, 83}}},
    {"Enter", {}, {13}, {{13, 28}}},
    {"Ctrl+Enter", {KEY_LEFT_CTRL}, {13}, {{10, 28}}},
    {"Ctrl+Backspace", {KEY_LEFT_CTRL}, {8}, {{127, 14}}},
    {"Shift+Tab", {KEY_LEFT_SHIFT}, {9}, {{0, 15}}},
    {"Alt+Tab gives nothing", {KEY_LEFT_ALT}, {9}, {}},
    {"Ctrl+2", {KEY_LEFT_CTRL}, {'2'}, {{0, 3}}},
    {"Ctrl+[", {KEY_LEFT_CTRL}, {'['}, {{27, 26}}},
    {"Alt+1 from the digit row", {KEY_LEFT_ALT}, {'1'}, {{0, 0x78}}},
    {"Alt+= from the digit row", {KEY_LEFT_ALT}, {'='}, {{0, 0x83}}},
    {"Ctrl+/ gives nothing", {KEY_LEFT_CTRL}, {'/'}, {}},
    {"keypad 1 with Num Lock", {}, {KEY_KEYPAD_0 + 1}, {{49, 79}}},
    {"keypad 1 with Num Lock and Shift", {KEY_LEFT_SHIFT}, {KEY_KEYPAD_0 + 1}, {{0, 79}}},
    {"keypad End without Num Lock", {}, {KEY_NAV_INSERT + 1}, {{0, 79}}},
    {"keypad End with Shift", {KEY_LEFT_SHIFT}, {KEY_NAV_INSERT + 1}, {{49, 79}}},
    {"keypad Enter", {}, {KEY_KEYPAD_ENTER}, {{13, 28}}},
    {"Alt+keypad /", {KEY_LEFT_ALT}, {KEY_KEYPAD_SLASH}, {{0, 0xA4}}},
    {"a character without a key", {}, {200}, {{200, 0}}},
    {"an extended code without a row", {}, {0x9400}, {{0, 0x94}}},
    {"code 0 and modifiers buffer nothing", {}, {0, KEY_LEFT_SHIFT, KEY_CAPS_LOCK}, {}},
    {"held key repeats", {}, repeated('a', 3), {{97, 30}, {97, 30}, {97, 30}}},
    {"the sixteenth key is dropped", {}, letters(16), first_fifteen_letters()},
    {"Pause holds the program", {}, {KEY_PAUSE}, {}, true},
    {"Pause again stays paused", {}, {KEY_PAUSE, KEY_PAUSE}, {}, true},
    {"Ctrl+Num Lock pauses", {KEY_LEFT_CTRL}, {KEY_NUM_LOCK}, {}, true},
    {"the key after Pause is used up", {}, {KEY_PAUSE, 'x', 'y'}, {{121, 21}}},
    {"Alt+Enter: full screen stretched", {KEY_LEFT_ALT}, {13}, {}, false, 1, 0},
    {"Alt+Enter x2: the same smoothed", {KEY_LEFT_ALT}, repeated(13, 2), {}, false, 1, 1},
    {"Alt+Enter x3: aspect kept", {KEY_RIGHT_ALT}, repeated(13, 3), {}, false, 2, 0},
    {"Alt+Enter x4: the same smoothed", {KEY_LEFT_ALT}, repeated(13, 4), {}, false, 2, 1},
    // The fifth press returns to the windowed mode still shown, withdrawing the request.
    {"Alt+Enter x5: windowed", {KEY_LEFT_ALT}, repeated(13, 5), {}, false, -1, 1},
};

class Keystrokes : public KeyboardTest, public ::testing::WithParamInterface<KeystrokeCase> {};

TEST_P(Keystrokes, BufferTheTableResult) {
    const KeystrokeCase& c = GetParam();
    for (int32_t code : c.held) key_press(code);
    for (int32_t code : c.presses) key_press(code);
    EXPECT_EQ(take_all_keystrokes(), c.buffered);
    // Only whether paused is non-zero is specified, and a pause must also leave event_pending set.
    EXPECT_EQ(paused.load() != 0, c.paused);
    if (c.paused) {
        EXPECT_NE(event_pending.load(), 0);
    }
    EXPECT_EQ(fullscreen_request.load(), c.fullscreen_request);
    EXPECT_EQ(fullscreen_smooth.load(), c.fullscreen_smooth);
    EXPECT_EQ(stop_requested.load(), 0);
}

// gtest names take only letters, digits and underscores, so spaces and punctuation are dropped and
// the row index is added to keep every name unique.
INSTANTIATE_TEST_SUITE_P(Table, Keystrokes, ::testing::ValuesIn(KEYSTROKE_CASES),
                         [](const ::testing::TestParamInfo<KeystrokeCase>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name + "_" + std::to_string(param.index);
                         });

}  // namespace
