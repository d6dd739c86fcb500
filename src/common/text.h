// Small text routines shared by the output and the prompts.
#pragma once

#include <string>
#include <string_view>

namespace vk::common {

/// The byte that starts a colour code: it and the selector character after it are markup.
inline constexpr char kColourCode = 3;

/// `text` without its colour codes. A byte 3 is dropped and marks the next character to be
/// dropped too, so two bytes 3 in a row drop the character after them, and a byte 3 at the very
/// end simply goes.
std::string stripColourCodes(std::string_view text);

/// `text` unchanged, preceded by 39 - floor(L / 2) blanks, where L is its length without colour
/// codes. Centres on an 80-column screen; a text wider than 79 visible characters gets no blanks.
std::string centreText(std::string_view text);

/// `text` with the letters a to z made upper case; every other byte, code page 437 letters
/// included, stays as it is.
std::string upperCaseAscii(std::string_view text);

/// `text` without the blanks at its right end.
std::string_view trimTrailingBlanks(std::string_view text);

/// `text` (UTF-8, lines ended by LF) with every line longer than `width` characters broken at
/// its last blank that fits (mid-word only where a word alone is too long). A line's rest goes
/// on under its own text column: where the line has a label and two blanks or more after it
/// ("  --idle MINUTES   end a visit"), under the text after them; otherwise under the line's
/// own indent.
std::string wrapLines(std::string_view text, size_t width);

}  // namespace vk::common
