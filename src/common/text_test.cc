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
