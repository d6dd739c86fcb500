#include "common/number.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/failure.h"

namespace vk::common {

std::string numberText(int32_t value) {
  // Widen first: the magnitude of the most negative 32-bit value does not fit 32 bits.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  return std::to_string(magnitude);
}

namespace {

// Turns a clean "[-]digits[.digits][e[-]digits]" text into a double, correctly rounded, with
// the C library (whose decimal point is the C locale's: the door never sets another). A number of
// any length only loses precision; one too large reads as infinity, one too small as 0.
double toDouble(const std::string& clean) {
  if (clean.empty()) return 0.0;
  return std::strtod(clean.c_str(), nullptr);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double roundHalfEven(double value) {
  double down = std::floor(value);
  double rest = value - down;
  if (rest > 0.5) return down + 1.0;
  if (rest < 0.5) return down;
  // A half: to the even neighbour. Whole doubles from 2^53 on are all even.
  if (!(std::fabs(down) < 9007199254740992.0)) return down;
  return static_cast<int64_t>(down) % 2 == 0 ? down : down + 1.0;
}

namespace {

template <typename Int>
Int fitOrFail(double whole) {
  if (std::isnan(whole) || whole < static_cast<double>(std::numeric_limits<Int>::min()) ||
      whole > static_cast<double>(std::numeric_limits<Int>::max())) {
    throw Failure(FailureKind::overflow,
                  FailurePlace::describe("holds a number too large for its field",
                                         "a number does not fit its field"));
  }
  return static_cast<Int>(whole);
}

}  // namespace

double numberValue(std::string_view text) {
  std::string clean;
  bool signSeen = false, pointSeen = false, digitSeen = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') continue;
    if (!signSeen && !pointSeen && !digitSeen && (c == '+' || c == '-')) {
      signSeen = true;
      if (c == '-') clean += '-';
      continue;
    }
    if (isDigit(c)) {
      digitSeen = true;
      clean += c;
      continue;
    }
    if (c == '.' && !pointSeen) {
      pointSeen = true;
      clean += '.';
      continue;
    }
    break;
  }
  if (!digitSeen) return 0.0;
  return toDouble(clean);
}

size_t scanDecimal(std::string_view text, double& out) {
  std::string clean;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') clean += '-';
    ++i;
  }
  size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) clean += text[i++], ++digits;
  if (i < text.size() && text[i] == '.') {
    clean += text[i++];
    while (i < text.size() && isDigit(text[i])) clean += text[i++], ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    size_t expDigits = 0;
    while (j < text.size() && isDigit(text[j])) exponent += text[j++], ++expDigits;
    if (expDigits > 0) {
      clean += exponent;
      i = j;
    }
  }
  out = toDouble(clean);
  return i;
}

bool parseDecimal(std::string_view text, double& out) {
  double value = 0.0;
  size_t used = scanDecimal(text, value);
  if (used == 0 || used != text.size()) return false;
  out = value;
  return true;
}

int16_t roundToInt16(double value) { return fitOrFail<int16_t>(roundHalfEven(value)); }

int32_t roundToInt32(double value) { return fitOrFail<int32_t>(roundHalfEven(value)); }

int32_t wholePartToInt32(double value) { return fitOrFail<int32_t>(std::floor(value)); }

}  // namespace vk::common
