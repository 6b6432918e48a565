// Code page 437 text for the desktop: the runtime's texts are bytes of the classic PC character
// set, while X window titles and Xft want Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The character the PC shows for byte c. Bytes 1-31 and 127 are the screen symbols (smileys,
// arrows, the house), not control characters; byte 0 gives 0.
uint32_t cp437_code_point(uint8_t c);

// The UTF-8 form of a code page 437 text, byte by byte. Tab, line feed and carriage return
// stay layout characters; every other byte becomes the character the PC shows for it.
std::string cp437_to_utf8(std::string_view text);

// The Latin-1 form (the encoding of the classic STRING window properties); characters that
// Latin-1 lacks become '?'.
std::string cp437_to_latin1(std::string_view text);
