// The runtime's key codes: characters 1-255, extended keys (BIOS scan code x 256), special
// keys from 100000 and pseudo keys from 200000.
#pragma once

#include <cstdint>

// Extended keys (scan code in the high byte).
constexpr int32_t KEY_F1 = 0x3B00;
constexpr int32_t KEY_F4 = 0x3E00;
constexpr int32_t KEY_F10 = 0x4400;
constexpr int32_t KEY_F11 = 0x8500;
constexpr int32_t KEY_F12 = 0x8600;
constexpr int32_t KEY_HOME = 0x4700;
constexpr int32_t KEY_UP = 0x4800;
constexpr int32_t KEY_PAGE_UP = 0x4900;
constexpr int32_t KEY_LEFT = 0x4B00;
constexpr int32_t KEY_CENTRE = 0x4C00;
constexpr int32_t KEY_RIGHT = 0x4D00;
constexpr int32_t KEY_END = 0x4F00;
constexpr int32_t KEY_DOWN = 0x5000;
constexpr int32_t KEY_PAGE_DOWN = 0x5100;
constexpr int32_t KEY_INSERT = 0x5200;
constexpr int32_t KEY_DELETE = 0x5300;

// Special keys.
constexpr int32_t KEY_PAUSE = 100019;
constexpr int32_t KEY_BREAK_ALTERNATIVE = 100296;  // a second break code while Ctrl is held
constexpr int32_t KEY_KEYPAD_0 = 100256;           // keypad digits 0-9 with Num Lock on
constexpr int32_t KEY_KEYPAD_POINT = 100266;
constexpr int32_t KEY_KEYPAD_SLASH = 100267;
constexpr int32_t KEY_KEYPAD_STAR = 100268;
constexpr int32_t KEY_KEYPAD_MINUS = 100269;
constexpr int32_t KEY_KEYPAD_PLUS = 100270;
constexpr int32_t KEY_KEYPAD_ENTER = 100271;
constexpr int32_t KEY_NUM_LOCK = 100300;
constexpr int32_t KEY_CAPS_LOCK = 100301;
constexpr int32_t KEY_SCROLL_LOCK = 100302;
constexpr int32_t KEY_RIGHT_SHIFT = 100303;
constexpr int32_t KEY_LEFT_SHIFT = 100304;
constexpr int32_t KEY_RIGHT_CTRL = 100305;
constexpr int32_t KEY_LEFT_CTRL = 100306;
constexpr int32_t KEY_RIGHT_ALT = 100307;
constexpr int32_t KEY_LEFT_ALT = 100308;
constexpr int32_t KEY_SYSREQ = 100317;
constexpr int32_t KEY_BREAK = 100318;

// Pseudo keys.
constexpr int32_t KEY_NAV_INSERT = 200000;  // keypad 0-9 and '.' with Num Lock off
constexpr int32_t KEY_NAV_DELETE = 200010;
constexpr int32_t KEY_SCROLL_LOCK_ON = 200011;
constexpr int32_t KEY_INSERT_MODE_ON = 200012;
constexpr int32_t KEY_ZERO = 200013;  // stands for code 0

// Codes of lock and modifier keys are reported with a pending modifier code: the key code
// minus this base (300-308).
constexpr int32_t MODIFIER_CODE_BASE = 100000;
