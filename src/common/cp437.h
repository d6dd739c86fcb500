// Code page 437, the character set of the door's texts, and Unicode, which the sysop's
// terminal speaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vk::common {

/// The glyph of a code page 437 byte. Bytes 1 to 31 and 127 give their picture glyphs (2 is ☻);
/// byte 0 shows as a blank.
char32_t cp437ToUnicode(uint8_t byte);

/// The code page 437 byte that shows `glyph`, or -1 when none does. ASCII stays ASCII; the picture
/// glyphs of bytes 1 to 31 map back to those bytes.
int unicodeToCp437(char32_t glyph);

/// `glyph` encoded as UTF-8.
std::string utf8(char32_t glyph);

/// The character at the front of UTF-8 `bytes`: how many bytes it takes, 0 when they end before
/// it does (unless `final`), and in `glyph` the character, or kNoGlyph for a stray or impossible
/// byte (taken alone) and for a sequence cut short.
inline constexpr char32_t kNoGlyph = 0xFFFFFFFF;
size_t decodeUtf8(std::string_view bytes, bool final, char32_t& glyph);

/// A caller's UTF-8, byte by byte across reads, as the code page 437 bytes it stands for: ASCII as
/// it is, other characters as the byte that shows them (the picture glyphs of bytes 1 to 31
/// included); characters code page 437 cannot show, and bytes that are no UTF-8, are dropped.
class Utf8ToCp437 {
 public:
  /// Appends to `out` what of `bytes` makes whole characters; the start of one waits for the
  /// rest.
  void take(std::string_view bytes, std::string& out);

 private:
  std::string held_;  // the start of a character whose rest has not come yet
};

/// A text for the sysop's terminal that no byte of can act on it: what is UTF-8 (a path, the
/// system's words) stays as it is, but a control (bytes below 32, 127, and the C1 controls
/// U+0080 to U+009F) becomes its code page 437 picture glyph, and a byte that is no UTF-8 (a
/// drop file's code page 437) the character code page 437 shows for it. Byte 0 shows as a
/// blank, and what follows it stays.
std::string visibleText(std::string_view text);

/// `byte` as a caller's UTF-8 terminal must get it to show what code page 437 shows: ESC, BS, CR,
/// LF and BEL stay controls, the other bytes below 32 become their picture glyphs, bytes above
/// 127 their characters; the rest of ASCII stays as it is.
void appendCp437AsUtf8(uint8_t byte, std::string& out);

}  // namespace vk::common
