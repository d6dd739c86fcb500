#include "common/text.h"

namespace vk::common {

std::string stripColourCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool skip = false;
  for (char c : text) {
    if (c == kColourCode) {
      skip = true;
    } else if (skip) {
      skip = false;
    } else {
      out += c;
    }
  }
  return out;
}

std::string centreText(std::string_view text) {
  long visible = static_cast<long>(stripColourCodes(text).size());
  long blanks = 39 - visible / 2;
  if (blanks < 0) blanks = 0;
  std::string out(static_cast<size_t>(blanks), ' ');
  out += text;
  return out;
}

std::string upperCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string_view trimTrailingBlanks(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

}  // namespace vk::common
