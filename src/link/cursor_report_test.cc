#include "link/cursor_report.h"

#include <gtest/gtest.h>

#include <string>

namespace vk::link {
namespace {

// The answer among the caller's keys: taken out whole, the keys around it kept in their order;
// anything that is no whole answer stays as it came.
TEST(CursorReport, TheAnswerIsTakenAndTheKeysStay) {
  struct Case {
    const char* name;
    std::string in;
    bool found;
    int row, column;
    std::string left;  // what stays of `in`
    bool mayGrow;      // whether what is left may still become an answer
  } cases[] = {
      {"an answer alone", "\x1b[1;2R", true, 1, 2, "", false},
      {"keys around it", "a\x1b[12;40Rb", true, 12, 40, "ab", false},
      {"an arrow key before it", "\x1b[A\x1b[3;3R", true, 3, 3, "\x1b[A", false},
      {"the first of two", "\x1b[1;2R\x1b[1;3R", true, 1, 2, "\x1b[1;3R", false},
      {"cut off after the row", "x\x1b[1;", false, 0, 0, "x\x1b[1;", true},
      {"cut off after ESC", "\x1b", false, 0, 0, "\x1b", true},
      {"five digits", "\x1b[12345;1R", false, 0, 0, "\x1b[12345;1R", false},
      {"no column", "\x1b[1;R", false, 0, 0, "\x1b[1;R", false},
      {"another sequence", "\x1b[1;2H", false, 0, 0, "\x1b[1;2H", false},
      {"plain keys", "q8", false, 0, 0, "q8", false},
  };
  for (const auto& c : cases) {
    std::string bytes = c.in;
    EXPECT_EQ(mayBecomeCursorReport(bytes), c.mayGrow) << c.name;
    CursorReport r = takeCursorReport(bytes);
    EXPECT_EQ(r.found, c.found) << c.name;
    EXPECT_EQ(r.row, c.row) << c.name;
    EXPECT_EQ(r.column, c.column) << c.name;
    EXPECT_EQ(bytes, c.left) << c.name;
  }
}

}  // namespace
}  // namespace vk::link
