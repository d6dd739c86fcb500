// A number read from the start of a text the plain way, for the fuzzers to check the door's own
// numberValue against: blanks, tabs and line feeds passed over anywhere, a sign only first, one
// point, and the first other character ends it.
#pragma once

#include <string>
#include <string_view>

namespace fuzzref {

// The sign, digits and point of the number at the start of `text` in `clean`; false when it
// holds no digit.
inline bool plainNumberText(std::string_view text, std::string& clean) {
  clean.clear();
  bool sign = false, point = false, digit = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') continue;
    if (!sign && !point && !digit && (c == '+' || c == '-')) {
      sign = true;
      if (c == '-') clean += '-';
    } else if (c >= '0' && c <= '9') {
      digit = true;
      clean += c;
    } else if (c == '.' && !point) {
      point = true;
      clean += '.';
    } else {
      break;
    }
  }
  return digit;
}

}  // namespace fuzzref
