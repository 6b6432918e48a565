/*
 * Checks conversion of code page 437 bytes to Unicode (single bytes and whole texts to UTF-8, the
 * one-byte code point lookup) and to Latin-1, where a character Latin-1 lacks becomes a question
 * mark.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct Cp437Case {
    uint8_t byte;
    const char* utf8;
};

TEST(Cp437, ConvertsSingleBytesToTheirPcCharacters) {
    const Cp437Case cases[] = {
        {'A', "A"},       {'~', "~"},       {0x01, "\u263A"}, {0x7F, "\u2302"},
        {0x81, "\u00FC"}, {0x84, "\u00E4"}, {0x8E, "\u00C4"}, {0x94, "\u00F6"},
        {0x99, "\u00D6"}, {0x9A, "\u00DC"}, {0xE1, "\u00DF"}, {0xB3, "\u2502"},
        {0xC9, "\u2554"}, {0xDB, "\u2588"}, {0x9E, "\u20A7"}, {0xFF, "\u00A0"},
    };
    for (const Cp437Case& c : cases) {
        // A one-byte string, so each byte goes through the same text entry point as a whole text.
        std::string in(1, static_cast<char>(c.byte));
        EXPECT_EQ(cp437_to_utf8(in), c.utf8) << "byte 0x" << std::hex << int(c.byte);
    }
}

TEST(Cp437, ConvertsWholeTextsIncludingNewlines) {
    EXPECT_EQ(cp437_to_utf8("Gr\x81\xE1"
                            "e\n\xDB"),
              "Gr\u00FC\u00DFe\n\u2588");
    EXPECT_EQ(cp437_to_utf8(""), "");
}

TEST(Cp437, EveryByteIsADistinctCharacterAndAsciiStaysItself) {
    std::set<uint32_t> seen;
    // Byte 0 is left out; only bytes 1 to 255 must give distinct code points.
    for (int b = 1; b < 256; ++b) {
        uint32_t cp = cp437_code_point(static_cast<uint8_t>(b));
        EXPECT_TRUE(seen.insert(cp).second) << "byte 0x" << std::hex << b << " repeats U+" << cp;
        // Printable ASCII maps to itself; every other byte, control bytes included, must land at
        // U+00A0 or above, so none maps to a C0 or C1 control.
        if (b >= 0x20 && b < 0x7F)
            EXPECT_EQ(cp, static_cast<uint32_t>(b));
        else
            EXPECT_GE(cp, 0xA0u) << "byte 0x" << std::hex << b << " maps to a control";
    }
}

TEST(Cp437, Latin1KeepsWhatLatin1HasAndMarksTheRest) {
    EXPECT_EQ(cp437_to_latin1("Gr\x81\xE1"
                              "e"),
              "Gr\xFC\xDF"
              "e");
    // The full block has no Latin-1 form and becomes '?', while 0x15 keeps a Latin-1 equivalent.
    EXPECT_EQ(cp437_to_latin1("\xDB\x15"), "?\xA7");
}

}  // namespace
