// Code page 437, the character set of the door's texts, and Unicode, which the sysop's
// terminal speaks.
#pragma once

#include <cstdint>
#include <string>

namespace vk::platform {

/// The glyph of a code page 437 byte. Bytes 1 to 31 and 127 give their picture glyphs (2 is ☻);
/// byte 0 shows as a blank.
char32_t cp437ToUnicode(uint8_t byte);

/// The code page 437 byte that shows `glyph`, or -1 when none does. ASCII stays ASCII; the picture
/// glyphs of bytes 1 to 31 map back to those bytes.
int unicodeToCp437(char32_t glyph);

/// `glyph` encoded as UTF-8.
std::string utf8(char32_t glyph);

}  // namespace vk::platform
