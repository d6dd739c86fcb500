#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace vk::common {
namespace {

TEST(StripColourCodes, DropsTheMarkupAndTheCharacterAfterIt) {
  struct Case {
    std::string text;
    std::string stripped;
  } cases[] = {
      {"\x03" "1A\x03" "2B", "AB"},
      {"\x03\x03" "1B", "B"},
      {"A\x03", "A"},
      {"plain", "plain"},
      {"", ""},
      {"\x03", ""},
      {"\x03" "2Press <\x03" "6ANY KEY\x03" "2> To Continue\x03" "0",
       "Press <ANY KEY> To Continue"},
  };
  for (const auto& c : cases) EXPECT_EQ(stripColourCodes(c.text), c.stripped) << c.text;
}

TEST(CentreText, BlanksForAnEightyColumnScreen) {
  struct Case {
    std::string text;
    size_t blanks;
  } cases[] = {
      {"(**CARRIER DROPPED**)", 29},
      {"", 39},
      {std::string(79, 'x'), 0},
      {std::string(78, 'x'), 0},
      {std::string(77, 'x'), 1},
      {"\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0", 29},
      {"\x03" "2Press <\x03" "6ANY KEY\x03" "2> To Continue\x03" "0", 26},
      {std::string(200, 'x'), 0},  // wider than the screen: no blanks rather than a negative count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(centreText(c.text), std::string(c.blanks, ' ') + c.text) << c.text;
  }
}

TEST(UpperCaseAscii, OnlyLettersAToZ) {
  EXPECT_EQ(upperCaseAscii("door.sys -tkw lib \x82\xE9"), "DOOR.SYS -TKW LIB \x82\xE9");
}

}  // namespace
}  // namespace vk::common

TEST(WrapLines, LongLinesBreakAtABlankUnderTheirTextColumn) {
  struct Case {
    const char* name;
    std::string text;
    std::string wrapped;  // at 20 columns
  } cases[] = {
      {"short lines stay", "one two\nthree\n", "one two\nthree\n"},
      {"prose goes on at the margin", "the quick brown fox jumps over", "the quick brown fox\njumps over"},
      {"an option goes on under its text", "  -x   one two three four five\n",
       "  -x   one two three\n       four five\n"},
      {"a label too wide keeps the indent", "  a-very-long-label  one two three\n",
       "  a-very-long-label\n  one two three\n"},
      {"a word too long is cut", "abcdefghijklmnopqrstuvwxyz\n", "abcdefghijklmnopqrst\nuvwxyz\n"},
      {"characters, not bytes", "\xE2\x94\x82\xE2\x94\x82 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 abcdefghijk\n",
       "\xE2\x94\x82\xE2\x94\x82 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 abcdefghijk\n"},
      {"every line of a text", "aaaa bbbb cccc dddd eeee\nx\naaaa bbbb cccc dddd eeee\n",
       "aaaa bbbb cccc dddd\neeee\nx\naaaa bbbb cccc dddd\neeee\n"},
      // No room left after the indent: the blanks alone, then the text at the margin.
      {"an indent as wide as the width", std::string(20, ' ') + "abcdef ghi\n", "\nabcdef ghi\n"},
      {"an indent wider than the width", std::string(25, ' ') + "x\n", "\nx\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(vk::common::wrapLines(c.text, 20), c.wrapped) << c.name;
}
