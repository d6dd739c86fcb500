// A character record as a parent game might write it, for the tests of the record file.
#pragma once

#include <string>
#include <vector>

namespace vk::testing {

// A record as a parent game might write it, line by line.
inline std::vector<std::string> sampleLines() {
  return {"Nightjar", " 125400 ", "Sellsword of Dunmarrow", " 7 ", " 14 ", " 100 ", " 12 ",
          " 9 ", " 5400 ", " 3000 ", " 18250 ", " 3 ", " 2 ", " 1 ", " 0 ", "Voss, Aldric",
          " 5 ", "Longsword", " 8 ", "Chainmail", "", "North Tower", "-2 ", " 99 ",
          "Born under the red moon"};
}

inline std::string join(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

}  // namespace vk::testing
