#include "common/number.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "common/failure.h"

namespace vk::common {

std::string numberText(int32_t value) {
  // Widen first: the magnitude of the most negative 32-bit value does not fit 32 bits.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  return std::to_string(magnitude);
}

namespace {

// Turns a clean "[-]digits[.digits][e[-]digits]" text into a double. Locale-independent, and a
// number of any length only loses precision, never reads out of bounds.
double toDouble(const std::string& clean) {
  if (clean.empty()) return 0.0;
  double value = 0.0;
  auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value,
                                std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on overflow or underflow; tell the two apart by the
    // exponent's sign and give the limit the number tends to.
    bool negative = clean[0] == '-';
    auto e = clean.find('e');
    bool tiny = e != std::string::npos && e + 1 < clean.size() && clean[e + 1] == '-';
    double limit = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -limit : limit;
  }
  if (result.ec != std::errc()) return 0.0;
  return value;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

double roundHalfEven(double value) {
  double down = std::floor(value);
  double rest = value - down;
  if (rest > 0.5) return down + 1.0;
  if (rest < 0.5) return down;
  return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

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
