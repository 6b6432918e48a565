/*
 * Builds at compile time a 528-row table from key codes to keystroke results for each modifier
 * variant, and keystroke_row is the only way to read it. Rows 0-255 are indexed by character and
 * cover the US main block plus the codes 8, 9, 13, 27 and 32. Rows 256 + scan hold F1-F12 and the
 * navigation keys, and rows 512 + n hold the keypad keys. Rows and columns that are never set stay
 * zero, which readers take as no scan code or no keystroke.
 */
#include "input/key_table.h"

#include <array>

namespace {

using Table = std::array<KeystrokeRow, KEYSTROKE_ROW_COUNT>;

// The US layout: each string lists the characters of one key row, unshifted and shifted, from
// the row's first scan code on.
struct KeyRowLayout {
    // plain and shifted run in parallel: character i of either string sits on scan code first_scan
    // + i.
    const char* plain;
    const char* shifted;
    int32_t first_scan;
};
// Example: 'e' is index 2 of the second row, so both 'e' and 'E' get scan 16 + 2 = 18.
constexpr KeyRowLayout US_LAYOUT[] = {
    {"1234567890-=", "!@#$%^&*()_+", 2},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
};

// Only letters take the unshifted base as their key column, so 'A' and 'a' share one identity
// while '!' keeps its own.
constexpr bool is_letter(int32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Takes the unshifted base, so Ctrl on 'Q' or '!' looks at 'q' or '1'. Example: 'c' gives 3. '2'
// gives an extended result with 3 in the high byte, and any other key gives 0, meaning no
// keystroke.
constexpr int32_t ctrl_result(int32_t base) {
    if (base >= 'a' && base <= 'z') return base - 'a' + 1;
    switch (base) {
        case '[':
            return 27;
        case '\\':
            return 28;
        case ']':
            return 29;
        case '6':
            return 30;
        case '-':
            return 31;
        case '2':
            return 0x0300;
        default:
            return 0;
    }
}

// Called once for the plain character and once for the shifted one with the same base and scan, so
// both rows share the scan, Ctrl and Alt columns. The plain and shift columns both hold c itself.
// For Alt, scan 16 gives 0x1000, while digit-row scans 2-13 are shifted up, so scan 2 gives (2 +
// 0x76) << 8 = 0x7800.
constexpr void set_printable(Table& t, int32_t c, int32_t base, int32_t scan) {
    KeystrokeRow& row = t[c];
    row.key = is_letter(c) ? base : c;
    row.scan = scan;
    row.result[VARIANT_PLAIN] = c;
    row.result[VARIANT_SHIFT] = c;
    row.result[VARIANT_CTRL] = ctrl_result(base);
    // The digit row's Alt codes sit above the others (0x7800-0x8300).
    row.result[VARIANT_ALT] = (scan >= 2 && scan <= 13 ? scan + 0x76 : scan) << 8;
}

// Writes only columns 0-3, so the keypad columns 4 and 7 stay zero except where the keypad loop
// sets them.
constexpr void set_row(Table& t, int32_t index, int32_t key, int32_t scan, int32_t plain,
                       int32_t shift, int32_t ctrl, int32_t alt) {
    KeystrokeRow& row = t[index];
    row.key = key;
    row.scan = scan;
    row.result[VARIANT_PLAIN] = plain;
    row.result[VARIANT_SHIFT] = shift;
    row.result[VARIANT_CTRL] = ctrl;
    row.result[VARIANT_ALT] = alt;
}

constexpr Table make_table() {
    // Zero-initialised, so every row and column not written below reads as no key.
    Table t{};
    // These five rows are written directly and keep their own index as key.
    set_row(t, 8, 8, 14, 8, 8, 127, 0x0E00);
    set_row(t, 9, 9, 15, 9, 0x0F00, 0x9400, 0);
    set_row(t, 13, 13, 28, 13, 13, 10, 0);
    set_row(t, 27, 27, 1, 27, 27, 27, 0);
    set_row(t, 32, 32, 57, 32, 32, 32, 0);
    for (const KeyRowLayout& layout : US_LAYOUT) {
        for (int32_t i = 0; layout.plain[i] != 0; ++i) {
            // The cast through unsigned char keeps a byte above 127 from turning negative as an
            // index.
            int32_t base = static_cast<unsigned char>(layout.plain[i]);
            int32_t scan = layout.first_scan + i;
            set_printable(t, base, base, scan);
            set_printable(t, static_cast<unsigned char>(layout.shifted[i]), base, scan);
        }
    }

    // Row 256 + scan, with key and plain both scan << 8. Example: F1 (scan 59) gives shift 84 << 8
    // = 0x5400, Ctrl 94 << 8 = 0x5E00 and Alt 104 << 8 = 0x6800.
    for (int32_t scan = 59; scan <= 68; ++scan) {  // F1-F10
        set_row(t, EXTENDED_ROWS + scan, scan << 8, scan, scan << 8, (scan + 25) << 8,
                (scan + 35) << 8, (scan + 45) << 8);
    }
    struct Navigation {
        int32_t scan, ctrl, alt;
    };
    constexpr Navigation NAVIGATION[] = {
        {71, 0x7700, 0x9700}, {72, 0x8D00, 0x9800}, {73, 0x8400, 0x9900}, {75, 0x7300, 0x9B00},
        {77, 0x7400, 0x9D00}, {79, 0x7500, 0x9F00}, {80, 0x9100, 0xA000}, {81, 0x7600, 0xA100},
        {82, 0x9200, 0xA200}, {83, 0x9300, 0xA300},
    };
    // Plain and shift hold the same extended code, and only Ctrl and Alt differ per key.
    for (const Navigation& n : NAVIGATION) {
        set_row(t, EXTENDED_ROWS + n.scan, n.scan << 8, n.scan, n.scan << 8, n.scan << 8, n.ctrl,
                n.alt);
    }
    // These rows are placed by the high byte of their code (0x85, 0x86) rather than by their scan
    // column, so that looking up 256 + (code >> 8) finds them.
    set_row(t, EXTENDED_ROWS + 133, 0x8500, 87, 0x8500, 0x8500, 0x8900, 0x8B00);  // F11
    set_row(t, EXTENDED_ROWS + 134, 0x8600, 88, 0x8600, 0x8600, 0x8A00, 0x8C00);  // F12

    struct Keypad {
        int32_t scan, plain, shift, ctrl, alt, keypad, keypad_shift;
    };
    // Entry n follows the header's keypad order: digits 0-9, '.', '/', '*', '-', '+' and Enter.
    // The Num Lock column gives the character and the keypad-shift column gives the navigation
    // code.
    constexpr Keypad KEYPAD[16] = {
        {82, 0x5200, 48, 0x9200, 0, 48, 0x5200}, {79, 0x4F00, 49, 0x7500, 0, 49, 0x4F00},
        {80, 0x5000, 50, 0x9100, 0, 50, 0x5000}, {81, 0x5100, 51, 0x7600, 0, 51, 0x5100},
        {75, 0x4B00, 52, 0x7300, 0, 52, 0x4B00}, {76, 0x4C00, 53, 0x8F00, 0, 53, 0x4C00},
        {77, 0x4D00, 54, 0x7400, 0, 54, 0x4D00}, {71, 0x4700, 55, 0x7700, 0, 55, 0x4700},
        {72, 0x4800, 56, 0x8D00, 0, 56, 0x4800}, {73, 0x4900, 57, 0x8400, 0, 57, 0x4900},
        {83, 0x5300, 46, 0x9300, 0, 46, 0x5300}, {53, 47, 47, 0x9500, 0xA400, 47, 47},
        {55, 42, 42, 0x9600, 0x3700, 42, 42},    {74, 45, 45, 0x8E00, 0x4A00, 45, 45},
        {78, 43, 43, 0x9000, 0x4E00, 43, 43},    {28, 13, 13, 10, 0xA600, 13, 13},
    };
    for (int32_t n = 0; n < 16; ++n) {
        const Keypad& k = KEYPAD[n];
        // The key column is 0x200 + n, e.g. 0x207 for keypad 7.
        set_row(t, KEYPAD_ROWS + n, 0x200 + n, k.scan, k.plain, k.shift, k.ctrl, k.alt);
        t[KEYPAD_ROWS + n].result[VARIANT_KEYPAD] = k.keypad;
        t[KEYPAD_ROWS + n].result[VARIANT_KEYPAD_SHIFT] = k.keypad_shift;
    }
    return t;
}

// constexpr, so the whole table is fixed at compile time and needs no start-up initialisation.
constexpr Table KEYSTROKE_TABLE = make_table();
constexpr KeystrokeRow EMPTY_ROW{};

}  // namespace

const KeystrokeRow& keystroke_row(int32_t index) {
    // Any negative or too-large index gets the shared all-zero row instead of reading outside the
    // array.
    if (index < 0 || index >= KEYSTROKE_ROW_COUNT) return EMPTY_ROW;
    return KEYSTROKE_TABLE[index];
}
