#include "link/cursor_report.h"

namespace vk::link {

namespace {

constexpr int kMostDigits = 4;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of a number at `at`, at most kMostDigits of them: how many there are (0: none, or
// too many) and their value.
size_t numberAt(const std::string& s, size_t at, int& value) {
  size_t n = 0;
  value = 0;
  while (at + n < s.size() && isDigit(s[at + n])) {
    if (++n > kMostDigits) return 0;
    value = value * 10 + (s[at + n - 1] - '0');
  }
  return n;
}

}  // namespace

CursorReport takeCursorReport(std::string& bytes) {
  for (size_t at = bytes.find('\x1b'); at != std::string::npos; at = bytes.find('\x1b', at + 1)) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') continue;
    int row = 0, column = 0;
    size_t i = at + 2;
    size_t n = numberAt(bytes, i, row);
    if (n == 0 || i + n >= bytes.size() || bytes[i + n] != ';') continue;
    i += n + 1;
    n = numberAt(bytes, i, column);
    if (n == 0 || i + n >= bytes.size() || bytes[i + n] != 'R') continue;
    bytes.erase(at, i + n + 1 - at);
    return CursorReport{true, row, column, at};
  }
  return {};
}

bool mayBecomeCursorReport(const std::string& bytes) {
  size_t esc = bytes.rfind('\x1b');
  if (esc == std::string::npos) return false;
  size_t i = esc + 1;
  if (i == bytes.size()) return true;
  if (bytes[i++] != '[') return false;
  int value = 0;
  size_t n = numberAt(bytes, i, value);
  if (i + n == bytes.size()) return n > 0 || i == bytes.size();
  if (n == 0 || bytes[i + n] != ';') return false;
  i += n + 1;
  size_t m = numberAt(bytes, i, value);
  return i + m == bytes.size() && (m > 0 || i == bytes.size());
}

}  // namespace vk::link
