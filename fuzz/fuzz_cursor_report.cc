// The terminal's answer to the door's cursor-position request among any bytes a caller sends:
// what takeCursorReport takes out is exactly one whole answer (ESC [ row ; column R, up to four
// digits each), the first one in the bytes as a reading written here from scratch finds it, and
// everything else stays in its order; nothing found leaves the bytes as they were. An answer
// planted anywhere among them is always found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/cursor_report.h"

namespace {

// The first answer in `s` from scratch: where it starts and how long it is (npos: none).
size_t firstAnswer(const std::string& s, size_t& length, int& row, int& column) {
  for (size_t at = 0; at < s.size(); ++at) {
    if (s[at] != '\x1b' || at + 1 >= s.size() || s[at + 1] != '[') continue;
    size_t i = at + 2;
    int values[2] = {0, 0};
    bool ok = true;
    for (int k = 0; k < 2 && ok; ++k) {
      size_t digits = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits <= 4) {
        values[k] = values[k] * 10 + (s[i] - '0');
        ++i;
        ++digits;
      }
      ok = digits >= 1 && digits <= 4 && i < s.size() && s[i] == (k == 0 ? ';' : 'R');
      ++i;
    }
    if (!ok) continue;
    length = i - at;
    row = values[0];
    column = values[1];
    return at;
  }
  return std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::string bytes = in;
  (void)vk::link::mayBecomeCursorReport(bytes);
  vk::link::CursorReport r = vk::link::takeCursorReport(bytes);
  size_t length = 0;
  int row = 0, column = 0;
  size_t at = firstAnswer(in, length, row, column);
  if (r.found != (at != std::string::npos)) __builtin_trap();
  if (!r.found) {
    if (bytes != in) __builtin_trap();
  } else if (r.row != row || r.column != column || r.at != at || bytes != in.substr(0, at) + in.substr(at + length)) {
    __builtin_trap();
  }

  // Planted where the first byte says: always found.
  size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  std::string planted = in.substr(0, cut) + "\x1b[12;34R" + in.substr(cut);
  if (!vk::link::takeCursorReport(planted).found) __builtin_trap();
  return 0;
}
