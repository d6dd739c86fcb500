// Numbers as the door reads them from text and writes them as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vk::common {

/// The decimal digits of `value` with no sign and no leading blank: 2400 gives "2400", 0 gives
/// "0", and a negative value gives the digits of its magnitude (-7 gives "7").
std::string numberText(int32_t value);

/// The number at the start of `text`: an optional sign, then digits with at most one decimal
/// point. Blanks, tabs and line feeds are skipped wherever they stand, between digits too ("1 2"
/// reads as 12). Reading stops at the first character that cannot continue the number
/// ("2400 BAUD,N,8,1" reads as 2400). A text with no digits before that character reads as 0.
/// Never fails; a number too large for a double reads as infinity with its sign.
double numberValue(std::string_view text);

/// The nearest whole number, halves to the even neighbour (2.5 is 2, 3.5 is 4); NaN and the
/// infinities stay as they are.
double roundHalfEven(double value);

/// Nearest whole number, a value exactly halfway going to the even neighbour (2.5 gives 2,
/// 3.5 gives 4, -2.5 gives -2). Raises Failure(overflow) when the result does not fit the width
/// or the value is not a number.
int16_t roundToInt16(double value);
int32_t roundToInt32(double value);

/// The whole part, rounded towards minus infinity (59.9 gives 59, -0.5 gives -1). Raises
/// Failure(overflow) when it does not fit 32 bits.
int32_t wholePartToInt32(double value);

/// Reads the longest decimal number at the start of `text`: an optional sign, digits, an
/// optional fraction and an optional exponent (E or D). Returns how many characters it used, 0
/// when `text` does not begin with a number (then `out` is left alone).
size_t scanDecimal(std::string_view text, double& out);

/// Parses a decimal number as the item files write them: an optional sign, digits, an optional
/// fraction and an optional exponent (E or D), with nothing else around it. Returns false, and
/// leaves `out` alone, when `text` is not exactly such a number (an empty text included).
bool parseDecimal(std::string_view text, double& out);

}  // namespace vk::common
