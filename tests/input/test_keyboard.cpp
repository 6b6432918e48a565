/*
 * Exercises the keyboard layer through the KeyboardTest fixture: input goes in through key_press,
 * key_release, hold_key or put_key_in_buffer, and results are read back from conventional_memory
 * bytes, key_is_down, key_buffer_count and the take_all_ helpers, which empty what they read. Some
 * tests check ordering across parts, such as a modifier or Insert press updating the flag bytes at
 * once, or the start-up lock-key report emptying the key ring.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "input/key_codes.h"
#include "input/keyboard_fixture.h"
#include "input/lock_keys.h"

namespace {

// Copies exactly length bytes, so a zero byte followed by a scan code survives the comparison.
std::string text_of(const RtString* s) {
    return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
}

uint8_t head_byte() {
    return conventional_memory[KEY_BUFFER_HEAD_ADDRESS];
}
uint8_t tail_byte() {
    return conventional_memory[KEY_BUFFER_TAIL_ADDRESS];
}

using KeyBuffer = KeyboardTest;

// Keystrokes are two bytes, character then scan code, at 0x400 plus an even offset from 30 to 60,
// which gives 16 slots of which at most 15 are used. Fifteen put-and-take rounds move head and
// tail from 30 to 60; the next put writes bytes 60 and 61 and wraps the tail to 30, and reading it
// wraps the head likewise.
TEST_F(KeyBuffer, StartsEmptyAtOffsetThirtyAndWrapsFromSixtyToThirty) {
    EXPECT_EQ(head_byte(), 30);
    EXPECT_EQ(tail_byte(), 30);
    // Walk head and tail once round the ring: slot 60 is followed by slot 30.
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(put_key_in_buffer('a', 30));
        uint8_t c, s;
        ASSERT_TRUE(take_key_from_buffer(&c, &s));
    }
    EXPECT_EQ(head_byte(), 60);
    EXPECT_EQ(tail_byte(), 60);
    ASSERT_TRUE(put_key_in_buffer('z', 44));
    EXPECT_EQ(conventional_memory[0x400 + 60], 'z');
    EXPECT_EQ(conventional_memory[0x400 + 61], 44);
    EXPECT_EQ(tail_byte(), 30);
    EXPECT_EQ(text_of(read_key()), "z");
    EXPECT_EQ(head_byte(), 30);
    EXPECT_EQ(text_of(read_key()), "");
}

// 'p', the sixteenth press, is dropped; one read frees one slot, so 'q' fits and 'r' does not.
// keys[13] is 'o', the last of the first burst, just before 'q'.
TEST_F(KeyBuffer, HoldsFifteenKeysAndReadingOneMakesRoomForOne) {
    for (int i = 0; i < 16; ++i) key_press('a' + i);
    EXPECT_EQ(key_buffer_count(), KEY_BUFFER_CAPACITY);
    EXPECT_EQ(text_of(read_key()), "a");
    key_press('q');
    key_press('r');  // full again: dropped
    std::vector<Keystroke> keys = take_all_keystrokes();
    ASSERT_EQ(keys.size(), 15u);
    EXPECT_EQ(keys.front().first, 'b');
    EXPECT_EQ(keys[13].first, 'o');
    EXPECT_EQ(keys.back().first, 'q');
}

// Without releases the held set keeps one entry per distinct digit, and the key-hit queue keeps
// only its newest 8192 of 10000 hits, so the first kept is press 10000 - 8192 = 1808, whose digit
// is 8.
TEST_F(KeyBuffer, AKeyStormKeepsTheFirstFifteenAndOneHeldEntryPerKey) {
    for (int i = 0; i < 10000; ++i) key_press('0' + i % 10);
    EXPECT_EQ(key_buffer_count(), 15);
    EXPECT_EQ(held_key_count(), 10);
    std::vector<Keystroke> keys = take_all_keystrokes();
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].first, '0' + int(i % 10));
    // The key-hit queue keeps the newest 8192 presses.
    auto hits = take_all_key_hits();
    ASSERT_EQ(hits.size(), 8192u);
    EXPECT_EQ(hits.front().first, '0' + (10000 - 8192) % 10);
    EXPECT_EQ(hits.back().first, '0' + 9999 % 10);
    // After the storm the buffer works as before.
    key_press('x');
    EXPECT_EQ(text_of(read_key()), "x");
}

TEST_F(KeyBuffer, AStormOfEveryCodeBuffersOnlyWhatFitsAndLeavesNothingHeldAfterRelease) {
    // Every code the callbacks can deliver and then some, pressed and released.
    std::vector<int32_t> codes;
    for (int32_t c = -3; c <= 0x10000; c += 7) codes.push_back(c);
    codes.push_back(KEY_INSERT);
    for (int32_t c = 100000; c <= 100400; ++c) codes.push_back(c);
    for (int32_t c = 200000; c <= 200020; ++c) codes.push_back(c);
    for (int32_t c : codes) {
        // Each of these leaves lasting state: Break requests a stop, Pause sets paused, and Scroll
        // Lock toggles KEY_SCROLL_LOCK_ON, which would stay held.
        if (c == KEY_PAUSE || c == KEY_BREAK || c == KEY_SCROLL_LOCK) continue;
        key_press(c);
        key_release(c);
        paused = 0;  // Ctrl is never held here, so only the Pause key would set it
    }
    EXPECT_LE(key_buffer_count(), KEY_BUFFER_CAPACITY);
    // Insert turned insert mode on and the press and release of 200012 took it off again.
    EXPECT_EQ(held_key_count(), 0);
    EXPECT_EQ(stop_requested.load(), 0);
}

// A key without a character reads as two bytes, 0 then its scan code (0x3B for F1), and an empty
// buffer reads as an empty string.
TEST_F(KeyBuffer, ReadKeyReturnsOneCharacterOrZeroAndTheScanCode) {
    key_press('a');
    key_press(KEY_F1);
    put_key_in_buffer(0, 0);  // a keystroke of two zero bytes is the character 0
    RtString* a = read_key();
    EXPECT_EQ(text_of(a), "a");
    EXPECT_EQ(text_of(read_key()), std::string("\0\x3B", 2));
    EXPECT_EQ(text_of(read_key()), std::string("\0", 1));
    EXPECT_EQ(text_of(read_key()), "");
    EXPECT_TRUE(a->is_temporary);
}

// A pending error leaves the key in the buffer: once pending_error is cleared, 'a' is still read.
TEST_F(KeyBuffer, ReadKeyGivesNothingWhileAnErrorIsPending) {
    key_press('a');
    pending_error = 5;
    EXPECT_EQ(text_of(read_key()), "");
    pending_error = 0;
    EXPECT_EQ(text_of(read_key()), "a");
}

using HeldKeys = KeyboardTest;

TEST_F(HeldKeys, ARepeatedPressKeepsOneEntryAndReleaseRemovesIt) {
    for (int i = 0; i < 5; ++i) key_press('a');
    EXPECT_EQ(held_key_count(), 1);
    EXPECT_EQ(key_is_down('a'), 1);
    key_release('a');
    EXPECT_EQ(held_key_count(), 0);
    EXPECT_EQ(key_is_down('a'), 0);
    key_release('a');  // an extra release changes nothing
    EXPECT_EQ(held_key_count(), 0);
}

// key_is_down treats a code and its keypad or navigation twin as one key, in both directions:
// holding '7' answers for KEY_KEYPAD_0 + 7, and KEY_NAV_INSERT + n pairs with a navigation key, +1
// with End, +5 with KEY_CENTRE, +9 with Page Up.
TEST_F(HeldKeys, TwinsOnTheKeypadCountAsDown) {
    struct Twin {
        int32_t held, asked;
    };
    const Twin twins[] = {
        {13, KEY_KEYPAD_ENTER},
        {KEY_KEYPAD_ENTER, 13},
        {'*', KEY_KEYPAD_STAR},
        {'+', KEY_KEYPAD_PLUS},
        {'-', KEY_KEYPAD_MINUS},
        {'.', KEY_KEYPAD_POINT},
        {'/', KEY_KEYPAD_SLASH},
        {'7', KEY_KEYPAD_0 + 7},
        {KEY_KEYPAD_0, '0'},
        {KEY_INSERT, KEY_NAV_INSERT},
        {KEY_NAV_INSERT + 1, KEY_END},
        {KEY_CENTRE, KEY_NAV_INSERT + 5},
        {KEY_PAGE_UP, KEY_NAV_INSERT + 9},
        {KEY_NAV_DELETE, KEY_DELETE},
    };
    for (const Twin& t : twins) {
        hold_key(t.held);
        EXPECT_EQ(key_is_down(t.asked), 1) << t.held << " held, " << t.asked << " asked";
        unhold_key(t.held);
        EXPECT_EQ(key_is_down(t.asked), 0);
    }
    hold_key(0x4A00);  // keypad - and + have no navigation twin
    for (int32_t n = 0; n <= 10; ++n) EXPECT_EQ(key_is_down(KEY_NAV_INSERT + n), 0);
}

// press_modifier_key stores a modifier code, 301 for Caps Lock; key_press stores 0, and -1 means
// the code is not held.
TEST_F(HeldKeys, AModifierReportStoresItsModifierCodeOnce) {
    press_modifier_key(KEY_CAPS_LOCK);
    key_press('a');
    EXPECT_EQ(held_key_modifier_code(KEY_CAPS_LOCK), 301);
    EXPECT_EQ(held_key_modifier_code('a'), 0);
    EXPECT_EQ(held_key_modifier_code('b'), -1);
}

using BiosFlags = KeyboardTest;

// update_bios_key_flags derives the three bytes from the held set alone, so each row starts from
// reset_keyboard. Right and Left Shift set 0x01 and 0x02 of 0x417; either Ctrl sets 0x04 and
// either Alt 0x08 there, plus 0x01 or 0x02 of 0x418 for the left key or of 0x496 for the right
// one. In every row 0x496 also has 0x10 set.
TEST_F(BiosFlags, FollowTheHeldKeys) {
    struct Case {
        std::vector<int32_t> held;
        uint8_t f417, f418, f496;
    };
    const Case cases[] = {
        {{}, 0x00, 0x00, 0x10},
        {{KEY_RIGHT_SHIFT}, 0x01, 0x00, 0x10},
        {{KEY_LEFT_SHIFT}, 0x02, 0x00, 0x10},
        {{KEY_LEFT_CTRL}, 0x04, 0x01, 0x10},
        {{KEY_RIGHT_CTRL}, 0x04, 0x00, 0x11},
        {{KEY_LEFT_ALT}, 0x08, 0x02, 0x10},
        {{KEY_RIGHT_ALT}, 0x08, 0x00, 0x12},
        {{KEY_SCROLL_LOCK_ON, KEY_NUM_LOCK, KEY_CAPS_LOCK, KEY_INSERT_MODE_ON}, 0xF0, 0x00, 0x10},
        {{KEY_SYSREQ, KEY_PAUSE, KEY_SCROLL_LOCK, KEY_INSERT}, 0x00, 0x9C, 0x10},
        {{KEY_NAV_INSERT}, 0x00, 0x80, 0x10},
    };
    for (const Case& c : cases) {
        reset_keyboard();
        for (int32_t code : c.held) hold_key(code);
        update_bios_key_flags();
        EXPECT_EQ(conventional_memory[0x417], c.f417) << ::testing::PrintToString(c.held);
        EXPECT_EQ(conventional_memory[0x418], c.f418) << ::testing::PrintToString(c.held);
        EXPECT_EQ(conventional_memory[0x496], c.f496) << ::testing::PrintToString(c.held);
    }
}

// These presses update the bytes without a call to update_bios_key_flags. Insert toggles
// KEY_INSERT_MODE_ON, bit 0x80 of 0x417, only on a fresh press, while 0x80 of 0x418 follows
// whether Insert itself is held.
TEST_F(BiosFlags, ModifierPressesAndInsertUpdateThemAtOnce) {
    key_press(KEY_LEFT_SHIFT);
    EXPECT_EQ(conventional_memory[0x417], 0x02);
    key_release(KEY_LEFT_SHIFT);
    EXPECT_EQ(conventional_memory[0x417], 0x00);
    key_press(KEY_INSERT);  // toggles insert mode
    EXPECT_EQ(conventional_memory[0x417], 0x80);
    EXPECT_EQ(conventional_memory[0x418], 0x80);
    key_press(KEY_INSERT);  // a repeat does not toggle again
    key_release(KEY_INSERT);
    EXPECT_EQ(conventional_memory[0x417], 0x80);
    EXPECT_EQ(conventional_memory[0x418], 0x00);
    key_press(KEY_INSERT);
    EXPECT_EQ(conventional_memory[0x417], 0x00);
    key_release(KEY_INSERT);
    key_press(KEY_LEFT_SHIFT);
    key_press(KEY_INSERT);  // Shift+Insert leaves insert mode alone
    EXPECT_EQ(key_is_down(KEY_INSERT_MODE_ON), 0);
}

TEST_F(BiosFlags, ScrollLockPressTogglesItsPseudoKeyUnlessRepeated) {
    key_press(KEY_SCROLL_LOCK);
    EXPECT_EQ(key_is_down(KEY_SCROLL_LOCK_ON), 1);
    key_press(KEY_SCROLL_LOCK);  // repeat
    EXPECT_EQ(key_is_down(KEY_SCROLL_LOCK_ON), 1);
    EXPECT_EQ(conventional_memory[0x417] & 0x10, 0x10);
    EXPECT_EQ(conventional_memory[0x418] & 0x10, 0x10);
    key_release(KEY_SCROLL_LOCK);
    key_press(KEY_SCROLL_LOCK);
    EXPECT_EQ(key_is_down(KEY_SCROLL_LOCK_ON), 0);
}

using SpecialCombinations = KeyboardTest;

// Untrapped, Break, Ctrl with Scroll Lock and Alt+F4 set stop_requested; with exit_trapping set
// they set a bit of exit_request instead, 2 for the break keys and 1 for Alt+F4. F4, Scroll Lock
// and Ctrl+F4 on their own do neither.
TEST_F(SpecialCombinations, BreakAndCloseStopOrRecordTheRequest) {
    struct Case {
        const char* name;
        int32_t trapping;
        std::vector<int32_t> keys;
        uint8_t stop;
        uint32_t exit_bits;
    };
    const Case cases[] = {
        {"Break", 0, {KEY_BREAK}, 1, 0},
        {"Break trapped", 1, {KEY_BREAK}, 0, 2},
        {"Ctrl+Scroll Lock", 0, {KEY_RIGHT_CTRL, KEY_SCROLL_LOCK}, 1, 0},
        {"Ctrl+100296", 1, {KEY_LEFT_CTRL, KEY_BREAK_ALTERNATIVE}, 0, 2},
        {"Alt+F4", 0, {KEY_LEFT_ALT, KEY_F4}, 1, 0},
        {"Alt+F4 trapped", 1, {KEY_RIGHT_ALT, KEY_F4}, 0, 1},
        {"F4 alone", 0, {KEY_F4}, 0, 0},
        {"Scroll Lock alone", 0, {KEY_SCROLL_LOCK}, 0, 0},
        {"Ctrl+F4", 0, {KEY_LEFT_CTRL, KEY_F4}, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        exit_trapping = c.trapping;
        for (int32_t code : c.keys) key_press(code);
        EXPECT_EQ(stop_requested.load(), c.stop) << c.name;
        EXPECT_EQ(exit_request.load(), c.exit_bits) << c.name;
        // The combination itself is never buffered.
        if (c.stop || c.exit_bits) {
            EXPECT_EQ(key_buffer_count(), 0) << c.name;
        }
    }
}

// Pause queues only its release, as the negated code; the next press ends the pause and is
// consumed, so 'x' leaves only its release.
TEST_F(SpecialCombinations, ThePauseKeyIsNotReportedAsAKeyHit) {
    key_press(KEY_PAUSE);
    key_release(KEY_PAUSE);
    key_press('x');  // ends the pause, used up
    key_release('x');
    auto hits = take_all_key_hits();
    std::vector<std::pair<int32_t, int32_t>> expected = {{-KEY_PAUSE, 0}, {-'x', 0}};
    EXPECT_EQ(hits, expected);
    EXPECT_EQ(paused.load(), 0);
}

TEST_F(SpecialCombinations, FullScreenKeyAsksForAFullFrame) {
    key_press(KEY_LEFT_ALT);
    force_full_frame = 0;
    key_press(13);
    EXPECT_EQ(force_full_frame.load(), 1);
    // The renderer takes the request; the next press goes on from the mode shown.
    fullscreen_mode = fullscreen_request.load();
    fullscreen_request = FULLSCREEN_NO_REQUEST;
    key_press(13);
    EXPECT_EQ(fullscreen_request.load(), FULLSCREEN_NO_REQUEST);  // same mode, now smoothed
    EXPECT_EQ(fullscreen_smooth.load(), 1);
    key_press(13);
    EXPECT_EQ(fullscreen_request.load(), FULLSCREEN_ASPECT);
}

// From windowed the cycle goes mode 1 plain, mode 1 smoothed, mode 2 plain, mode 2 smoothed, then
// mode 0 keeping smooth at 1, and on to mode 1 plain again.
TEST(FullscreenCycle, FromWindowedThroughTheFourStatesAndBack) {
    FullscreenState s{FULLSCREEN_WINDOWED, 0};
    const FullscreenState expected[] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 1}, {1, 0}};
    for (const FullscreenState& e : expected) {
        s = next_fullscreen_state(s);
        EXPECT_EQ(s.mode, e.mode);
        EXPECT_EQ(s.smooth, e.smooth);
    }
}

using RawQueues = KeyboardTest;

// Every press queues a key hit, repeats included, and a release queues the negated code with its
// scan code plus 128. Keypad codes go out as their twin with second field 1: KEY_KEYPAD_0 + 3 as
// '3' with scan code 81, KEY_NAV_INSERT + 8 as KEY_UP with 72.
TEST_F(RawQueues, PressesAndReleasesWithKeypadConversion) {
    key_press('a');
    key_press('a');  // repeat: the same scan code is not queued twice
    key_release('a');
    key_press(KEY_KEYPAD_0 + 3);
    key_release(KEY_NAV_INSERT + 8);
    key_press(KEY_RIGHT_SHIFT);
    key_release(KEY_RIGHT_SHIFT);
    std::vector<std::pair<int32_t, int32_t>> hits = {
        {'a', 0},
        {'a', 0},
        {-'a', 0},
        {'3', 1},
        {-KEY_UP, 1},
        {KEY_RIGHT_SHIFT, 0},
        {-KEY_RIGHT_SHIFT, 0},
    };
    EXPECT_EQ(take_all_key_hits(), hits);
    std::vector<int> scans = {30, 30 + 128, 81, 72 + 128, 54, 54 + 128};
    EXPECT_EQ(take_all_scan_codes(), scans);
}

TEST_F(RawQueues, TheScanCodeQueueDropsItsOldestByte) {
    for (int i = 0; i < 300; ++i) key_press(i % 2 ? 'a' : 'b');
    std::vector<int> scans = take_all_scan_codes();
    ASSERT_EQ(scans.size(), 256u);
    EXPECT_EQ(scans.back(), 30);  // the 300th press was 'a'
}

using LockKeys = KeyboardTest;

// Caps Lock on at start-up gives one press hit, a held entry with modifier code 301 and bit 0x40
// of 0x417, and nothing in the ring.
TEST_F(LockKeys, StartedWithCapsLockOnReportsExactlyOneKeyDown) {
    LockKeyState state{};
    state.caps_lock_on = true;
    report_initial_key_states(state);
    std::vector<std::pair<int32_t, int32_t>> hits = {{KEY_CAPS_LOCK, 0}};
    EXPECT_EQ(take_all_key_hits(), hits);
    EXPECT_EQ(held_key_modifier_code(KEY_CAPS_LOCK), 301);
    EXPECT_EQ(conventional_memory[0x417], 0x40);
    EXPECT_EQ(key_buffer_count(), 0);
}

// The hits come in the order left Shift, right Alt, Num Lock, and Scroll Lock is set through its
// pseudo-key with no hit. Head and tail go back to 30 with the bytes above them at 0, dropping the
// 'a'; its hit is taken beforehand so only the report's hits are compared.
TEST_F(LockKeys, StartUpReportsInOrderAndEmptiesTheBuffer) {
    // Keys typed before the report are gone afterwards.
    key_press('a');
    LockKeyState state{};
    state.scroll_lock_on = true;
    state.left_shift_held = true;
    state.right_alt_held = true;
    state.num_lock_on = true;
    take_all_key_hits();
    report_initial_key_states(state);
    std::vector<std::pair<int32_t, int32_t>> hits = {
        {KEY_LEFT_SHIFT, 0}, {KEY_RIGHT_ALT, 0}, {KEY_NUM_LOCK, 0}};
    EXPECT_EQ(take_all_key_hits(), hits);
    EXPECT_EQ(key_is_down(KEY_SCROLL_LOCK_ON), 1);
    EXPECT_EQ(held_key_modifier_code(KEY_RIGHT_ALT), 307);
    EXPECT_EQ(conventional_memory[0x417], 0x02 | 0x08 | 0x10 | 0x20);
    EXPECT_EQ(head_byte(), 30);
    EXPECT_EQ(tail_byte(), 30);
    EXPECT_EQ(conventional_memory[KEY_BUFFER_HEAD_ADDRESS + 1], 0);
    EXPECT_EQ(conventional_memory[KEY_BUFFER_TAIL_ADDRESS + 1], 0);
}

// Only toggles that differ from the held state are changed, so the repeated call adds no hit. Byte
// 0x417 moves from 0x50, Caps 0x40 plus Scroll 0x10, to 0x20 for Num Lock.
TEST_F(LockKeys, SynchronisationFollowsTheSystemToggles) {
    LockKeyState state{};
    state.caps_lock_on = true;
    state.scroll_lock_on = true;
    synchronise_lock_keys_with(state);
    EXPECT_EQ(key_is_down(KEY_CAPS_LOCK), 1);
    EXPECT_EQ(key_is_down(KEY_SCROLL_LOCK_ON), 1);
    EXPECT_EQ(conventional_memory[0x417], 0x50);
    synchronise_lock_keys_with(state);  // no change, no event
    state.caps_lock_on = false;
    state.scroll_lock_on = false;
    state.num_lock_on = true;
    synchronise_lock_keys_with(state);
    EXPECT_EQ(key_is_down(KEY_CAPS_LOCK), 0);
    EXPECT_EQ(key_is_down(KEY_SCROLL_LOCK_ON), 0);
    EXPECT_EQ(key_is_down(KEY_NUM_LOCK), 1);
    EXPECT_EQ(conventional_memory[0x417], 0x20);
    // Scroll Lock changes without a key event; Caps Lock and Num Lock as key events.
    std::vector<std::pair<int32_t, int32_t>> hits = {
        {KEY_CAPS_LOCK, 0}, {-KEY_CAPS_LOCK, 0}, {KEY_NUM_LOCK, 0}};
    EXPECT_EQ(take_all_key_hits(), hits);
    EXPECT_EQ(key_buffer_count(), 0);
}

}  // namespace
