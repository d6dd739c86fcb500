// numberValue and scanDecimal on arbitrary text, compared with an independent reading of the
// same text: the longest number at its start (numberValue: blanks, tabs and line feeds passed
// over anywhere, a sign only first, one point; scanDecimal: a sign, digits, a fraction, an
// exponent of E or D), converted by the standard library's own reader. And the roundings.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/failure.h"
#include "common/number.h"
#include "reference_number.h"

namespace {

double independently(const std::string& clean) {
  if (clean.empty() || clean == "-") return 0.0;
  double v = 0.0;
  auto r = std::from_chars(clean.data(), clean.data() + clean.size(), v);
  if (r.ec != std::errc::result_out_of_range) return v;
  // Too large or too small for a double: which, from the decimal order of its first digit
  // that is not 0.
  bool negative = clean[0] == '-';
  size_t e = clean.find('e');
  std::string mantissa = clean.substr(negative ? 1 : 0, e == std::string::npos ? std::string::npos : e - (negative ? 1 : 0));
  long exponent = e == std::string::npos ? 0 : std::strtol(clean.c_str() + e + 1, nullptr, 10);
  if (exponent > 1000000000L) exponent = 1000000000L;
  if (exponent < -1000000000L) exponent = -1000000000L;
  size_t point = mantissa.find('.');
  long before = static_cast<long>(point == std::string::npos ? mantissa.size() : point);
  long index = 0, first = -1;
  for (char c : mantissa) {
    if (c == '.') continue;
    if (c != '0') {
      first = index;
      break;
    }
    ++index;
  }
  bool tiny = first >= 0 && before - first - 1 + exponent < 0;
  double limit = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  return negative ? -limit : limit;
}

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  // numberValue, read again the plain way.
  std::string clean;
  bool digit = fuzzref::plainNumberText(text, clean);
  double v = vk::common::numberValue(text);
  if (!same(v, digit ? independently(clean) : 0.0)) __builtin_trap();
  if (std::isnan(v)) __builtin_trap();

  // scanDecimal, read again the plain way.
  size_t i = 0;
  std::string scan;
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') scan += '-';
    ++i;
  }
  size_t digits = 0;
  while (i < size && text[i] >= '0' && text[i] <= '9') scan += text[i++], ++digits;
  if (i < size && text[i] == '.') {
    scan += text[i++];
    while (i < size && text[i] >= '0' && text[i] <= '9') scan += text[i++], ++digits;
  }
  double parsed = 12345.0;
  size_t used = vk::common::scanDecimal(text, parsed);
  if (digits == 0) {
    if (used != 0 || parsed != 12345.0) __builtin_trap();
  } else {
    if (i < size && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
      size_t j = i + 1;
      std::string exponent = "e";
      if (j < size && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
      size_t expDigits = 0;
      while (j < size && text[j] >= '0' && text[j] <= '9') exponent += text[j++], ++expDigits;
      if (expDigits > 0) {
        scan += exponent;
        i = j;
      }
    }
    if (used != i || !same(parsed, independently(scan))) __builtin_trap();
  }

  try {
    int16_t a = vk::common::roundToInt16(v);
    int32_t b = vk::common::roundToInt32(v);
    if (a != b) __builtin_trap();  // a value that fits 16 bits rounds alike at both widths
    double r = vk::common::roundHalfEven(v);
    if (std::fabs(r - v) > 0.5) __builtin_trap();
    if (std::fabs(r - v) == 0.5 && std::fmod(r, 2.0) != 0.0) __builtin_trap();  // halves to even
  } catch (const vk::Failure&) {
  }
  try {
    int32_t w = vk::common::wholePartToInt32(v);
    if (w > v || w + 1.0 <= v) __builtin_trap();
  } catch (const vk::Failure&) {
  }
  return 0;
}
