/*
 * Checks how window-library key events become runtime key codes and how key downs and ups are
 * paired. character_key_code and special_key_code are tested as table lookups, each row giving the
 * library value, any modifiers, an optional RawKey and the expected code. The KeyPairing tests run
 * on the KeyboardTest fixture, feed deliver_key_down, deliver_key_up and release_stale_modifiers,
 * and read the outcome through key_is_down, unpaired_key_count and the key-hit queue.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input/key_codes.h"
#include "input/key_translation.h"
#include "input/keyboard_fixture.h"

namespace {

// Builds a RawKey whose first field is true, unlike the value-initialised NO_RAW, so the
// translation may go by its physical key, base character and modifier flags; alt and scan_code
// default because few cases need them.
RawKey raw(int32_t physical, int32_t base_character, bool shift, bool ctrl, bool alt = false,
           int32_t scan_code = 0) {
    return RawKey{true, physical, scan_code, base_character, shift, ctrl, alt};
}

// Stands for a case with no raw event, where the library value and the modifier mask alone must
// decide.
const RawKey NO_RAW{};

// One row of the character table: k is the library's value, modifiers the MODIFIER_ mask, code the
// expected runtime code, and name only labels failures.
struct CharacterCase {
    const char* name;
    int32_t k;
    int32_t modifiers;
    RawKey raw;
    int32_t code;
};

// Values as the window library reports them on this system.
const CharacterCase CHARACTER_CASES[] = {
    {"a", 'a', 0, NO_RAW, 'a'},
    {"Ctrl+a", 1, MODIFIER_CTRL, NO_RAW, 'a'},
    {"Ctrl+Shift+a", 1, MODIFIER_CTRL | MODIFIER_SHIFT, NO_RAW, 'A'},
    {"Ctrl+Enter as a line feed", 10, MODIFIER_CTRL, NO_RAW, 13},
    {"Delete", 127, 0, NO_RAW, KEY_DELETE},
    {"Ctrl+2 without raw event", 0, MODIFIER_CTRL, NO_RAW, 0},
    {"Alt+Return", 13, MODIFIER_ALT, NO_RAW, 13},
    {"Ctrl+z", 26, MODIFIER_CTRL, NO_RAW, 'z'},
    {"Ctrl+Escape", 27, MODIFIER_CTRL, NO_RAW, 27},
    // With the raw event the real key decides.
    {"Ctrl+a", 1, MODIFIER_CTRL, raw(38, 'a', false, true), 'a'},
    {"Ctrl+Shift+a", 1, MODIFIER_CTRL | MODIFIER_SHIFT, raw(38, 'A', true, true), 'A'},
    {"Caps Lock is not Shift", 1, MODIFIER_CTRL | MODIFIER_SHIFT, raw(38, 'A', false, true), 'a'},
    {"Ctrl+Return arrives as 13", 13, MODIFIER_CTRL, raw(36, 13, false, true), 13},
    {"Ctrl+m arrives as 13 too", 13, MODIFIER_CTRL, raw(58, 'm', false, true), 'm'},
    {"Ctrl+Tab", 9, MODIFIER_CTRL, raw(23, 9, false, true), 9},
    {"Ctrl+Backspace", 8, MODIFIER_CTRL, raw(22, 8, false, true), 8},
    {"Ctrl+8 arrives as 127", 127, MODIFIER_CTRL, raw(17, '8', false, true), '8'},
    {"Ctrl+Delete", 127, MODIFIER_CTRL, raw(119, 127, false, true), KEY_DELETE},
    {"Ctrl+2 arrives as 0", 0, MODIFIER_CTRL, raw(11, '2', false, true), '2'},
    {"Ctrl+Shift+2", 0, MODIFIER_CTRL | MODIFIER_SHIFT, raw(11, '@', true, true), '@'},
    {"Ctrl+[ arrives as 27", 27, MODIFIER_CTRL, raw(34, '[', false, true), '['},
    {"Shift+a with raw event", 'A', MODIFIER_SHIFT, raw(38, 'A', true, false), 'A'},
};

class CharacterKeys : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterKeys, BecomeRuntimeCodes) {
    const CharacterCase& c = GetParam();
    // The name is streamed because instances are numbered only by index and the table repeats
    // names, such as Ctrl+a with and without a raw event.
    EXPECT_EQ(character_key_code(c.k, c.modifiers, c.raw), c.code) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, CharacterKeys, ::testing::ValuesIn(CHARACTER_CASES));

// Library numbers 1 to 12 map to F keys and 100 to 108 and 112 to 117 to navigation and modifier
// keys, with 111 as Delete; 0, 13, -1, 109, 110 and 118 give 0. Only 118 depends on the raw event:
// Shift with scan code 0x38 makes it Left Alt, while scan code 0x15B leaves it 0.
TEST(SpecialKeys, MapTheLibraryNumbers) {
    struct Case {
        int32_t key;
        RawKey raw;
        int32_t code;
    };
    const Case cases[] = {
        {1, NO_RAW, KEY_F1},
        {4, NO_RAW, KEY_F4},
        {10, NO_RAW, KEY_F10},
        {11, NO_RAW, KEY_F11},
        {12, NO_RAW, KEY_F12},
        {100, NO_RAW, KEY_LEFT},
        {101, NO_RAW, KEY_UP},
        {102, NO_RAW, KEY_RIGHT},
        {103, NO_RAW, KEY_DOWN},
        {104, NO_RAW, KEY_PAGE_UP},
        {105, NO_RAW, KEY_PAGE_DOWN},
        {106, NO_RAW, KEY_HOME},
        {107, NO_RAW, KEY_END},
        {108, NO_RAW, KEY_INSERT},
        {112, NO_RAW, KEY_LEFT_SHIFT},
        {113, NO_RAW, KEY_RIGHT_SHIFT},
        {114, NO_RAW, KEY_LEFT_CTRL},
        {115, NO_RAW, KEY_RIGHT_CTRL},
        {116, NO_RAW, KEY_LEFT_ALT},
        {117, NO_RAW, KEY_RIGHT_ALT},
        {111, NO_RAW, KEY_DELETE},  // the keypad's Delete
        {109, NO_RAW, 0},           // Num Lock: the lock-key upkeep reports it
        {110, NO_RAW, 0},
        {118, NO_RAW, 0},  // Super
        {0, NO_RAW, 0},
        {13, NO_RAW, 0},
        {-1, NO_RAW, 0},
        {118, raw(64, 0, true, false, false, 0x38), KEY_LEFT_ALT},  // Shift+Alt_L
        {118, raw(133, 0, false, false, false, 0x15B), 0},          // the real Super key
    };
    for (const Case& c : cases) EXPECT_EQ(special_key_code(c.key, c.raw), c.code) << c.key;
}

using KeyPairing = KeyboardTest;

// An up releases its down even when its value differs: under UNKNOWN_PHYSICAL_KEY neither 'A' nor
// 'a' stays down and no unpaired entry is left.
TEST_F(KeyPairing, AnUpWithAnotherValueReleasesItsDown) {
    // Shift+a goes down as A; Shift is let go first, so the up says a.
    deliver_key_down(UNKNOWN_PHYSICAL_KEY, 'A');
    deliver_key_up(UNKNOWN_PHYSICAL_KEY, 'a');
    EXPECT_EQ(key_is_down('A'), 0);
    EXPECT_EQ(key_is_down('a'), 0);
    EXPECT_EQ(unpaired_key_count(), 0);
    // With the physical key known the value of the up does not matter at all.
    deliver_key_down(64, KEY_LEFT_ALT);
    deliver_key_up(64, NO_KEY_CODE);
    EXPECT_EQ(key_is_down(KEY_LEFT_ALT), 0);
}

// Ups matching no delivered down, by physical key or by value, must change nothing and queue no
// key hit; 'b' was set with hold_key, not delivered, so the up on physical key 56 leaves it held.
TEST_F(KeyPairing, AnUpWhoseDownWasNeverSeenReleasesNothing) {
    hold_key('b');  // held for another reason
    deliver_key_up(36, 13);
    deliver_key_up(UNKNOWN_PHYSICAL_KEY, 'x');
    deliver_key_up(56, 'b');
    EXPECT_EQ(key_is_down('b'), 1);
    EXPECT_TRUE(take_all_key_hits().empty());
}

// Three downs on physical key 38 leave two unpaired entries, one per distinct value, so the
// repeated 'a' adds none; the single up then releases both 'a' and 'A'.
TEST_F(KeyPairing, RepeatsAndChangedValuesAllGoWithTheOneUp) {
    deliver_key_down(38, 'a');
    deliver_key_down(38, 'a');
    deliver_key_down(38, 'A');  // Shift pressed while a repeats
    EXPECT_EQ(unpaired_key_count(), 2);
    deliver_key_up(38, 'A');
    EXPECT_EQ(key_is_down('a'), 0);
    EXPECT_EQ(key_is_down('A'), 0);
    EXPECT_EQ(unpaired_key_count(), 0);
}

// Code 13 stays held while any physical key that produced it is down: keypad Enter's up leaves
// Return holding it until Return's own up.
TEST_F(KeyPairing, TwoKeysWithOneCodeKeepItHeldUntilBothAreUp) {
    deliver_key_down(36, 13);   // Return
    deliver_key_down(104, 13);  // keypad Enter
    deliver_key_up(104, 13);
    EXPECT_EQ(key_is_down(13), 1);
    deliver_key_up(36, 13);
    EXPECT_EQ(key_is_down(13), 0);
}

// Start-up modifiers from press_modifier_key have no delivered down, yet the up on physical key 50
// must still release Left Shift.
TEST_F(KeyPairing, AModifierHeldAtStartUpIsReleasedByItsUp) {
    press_modifier_key(KEY_LEFT_SHIFT);
    deliver_key_up(50, KEY_LEFT_SHIFT);
    EXPECT_EQ(key_is_down(KEY_LEFT_SHIFT), 0);
    // A lock key's up never takes the lock off.
    press_modifier_key(KEY_CAPS_LOCK);
    deliver_key_up(66, KEY_CAPS_LOCK);
    EXPECT_EQ(key_is_down(KEY_CAPS_LOCK), 1);
}

// The raw event's flags show Ctrl only, so release_stale_modifiers drops Left Alt, whose up was
// lost, and Right Shift from start-up, and keeps Left Ctrl, which the flags confirm.
TEST_F(KeyPairing, ModifiersTheServerShowsUpAreReleasedBeforeTheNextKey) {
    deliver_key_down(64, KEY_LEFT_ALT);  // Alt went down, its up went to another window
    deliver_key_down(37, KEY_LEFT_CTRL);
    press_modifier_key(KEY_RIGHT_SHIFT);  // reported held at start-up
    release_stale_modifiers(raw(36, 13, false, true, false));
    EXPECT_EQ(key_is_down(KEY_LEFT_ALT), 0);
    EXPECT_EQ(key_is_down(KEY_RIGHT_SHIFT), 0);
    EXPECT_EQ(key_is_down(KEY_LEFT_CTRL), 1);
    // So Enter is Enter again, not the full-screen key.
    deliver_key_down(36, 13);
    EXPECT_EQ(fullscreen_request.load(), FULLSCREEN_NO_REQUEST);
    // Without a raw event nothing is known about the modifiers.
    deliver_key_down(64, KEY_LEFT_ALT);
    release_stale_modifiers(RawKey{});
    EXPECT_EQ(key_is_down(KEY_LEFT_ALT), 1);
}

// 1000 downs on distinct physical keys with no ups must not grow the unpaired list past 64; the up
// for the newest down, key 999, is still expected to find its entry and bring the count below 64.
TEST_F(KeyPairing, LostUpsCannotGrowTheListWithoutBound) {
    for (int32_t i = 0; i < 1000; ++i) deliver_key_down(i, 'a' + i % 26);
    EXPECT_LE(unpaired_key_count(), 64);
    deliver_key_up(999, 'a' + 999 % 26);
    EXPECT_LT(unpaired_key_count(), 64);
}

}  // namespace
