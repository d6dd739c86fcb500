#include "screen/colour_output.h"

#include <gtest/gtest.h>

#include <string>

#include "caller/door_info_testing.h"
#include "platform/console/console_testing.h"
#include "platform/line/line_testing.h"
#include "support/local_door.h"
#include "support/memory_line.h"

namespace vk::screen {
namespace {

using caller::doorInfo;
using platform::Cell;
using platform::screen;
using vk::testing::LineInMemory;

std::string esc(const char* body) { return std::string("\x1b[") + body + "m"; }

TEST(ColourCodes, SelectorsAndTheirPairs) {
  struct Case {
    char selector;
    int value;
    int fg, bg;
    const char* body;
  } cases[] = {
      {'0', 0, 7, 0, "0"},          {'1', 1, 11, 0, "0;1;36;40"},  {'2', 2, 14, 0, "0;1;33;40"},
      {'3', 3, 5, 0, "0;35;40"},    {':', 3, 5, 0, "0;35;40"},     {'4', 4, 15, 1, "0;1;37;44"},
      {';', 4, 15, 1, "0;1;37;44"}, {'5', 5, 2, 0, "0;32;40"},     {'6', 6, 28, 0, "0;1;5;31;40"},
      {'=', 6, 28, 0, "0;1;5;31;40"}, {'7', 7, 1, 0, "0;34;40"},   {'8', 8, 15, 0, "0;1;37;40"},
      {'9', 9, 10, 0, "0;1;32;40"}, {'@', 9, 10, 0, "0;1;32;40"},  {'A', 10, 14, 1, "0;1;33;44"},
      {'B', 11, 13, 1, "0;1;35;44"}, {'C', 12, 11, 1, "0;1;36;44"}, {'D', 13, 7, 1, "0;37;44"},
      {'E', 14, 14, 2, "0;1;33;42"}, {'F', 15, 15, 2, "0;1;37;42"}, {'G', 16, 15, 3, "0;1;37;46"},
      {'H', 17, 14, 3, "0;1;33;46"}, {'I', 18, 0, 3, "0;30;46"},    {'J', 19, 15, 4, "0;1;37;41"},
      {'K', 20, 14, 4, "0;1;33;41"}, {'L', 21, 11, 4, "0;1;36;41"}, {'M', 22, 10, 4, "0;1;32;41"},
      {'N', 23, 15, 5, "0;1;37;45"}, {'O', 24, 14, 5, "0;1;33;45"}, {'P', 25, 0, 5, "0;30;45"},
      {'Q', 26, 0, 6, "0;30;43"},   {'R', 27, 11, 6, "0;1;36;43"},  {'S', 28, 14, 6, "0;1;33;43"},
      {'T', 29, 15, 6, "0;1;37;43"}, {'U', 30, 0, 7, "0;7"},        {'V', 31, 1, 7, "0;34;47"},
      {'W', 32, 14, 7, "0;1;33;47"}, {'X', 33, 15, 7, "0;1;37;47"}, {'Y', 34, 23, 0, "0;5;37;40"},
      {'Z', 35, 30, 0, "0;1;5;33;40"}, {'[', 36, 31, 0, "0;1;5;37;40"},
      {'a', 42, 7, 0, "0"},         {' ', -16, 7, 0, "0"},         {'\x03', -45, 7, 0, "0"},
      {'\\', 37, 7, 0, "0"},        {'\xDB', 164, 7, 0, "0"},
  };
  caller::resetDoorInfo();
  doorInfo.ansiEnabled = kTrue;
  for (const auto& c : cases) {
    EXPECT_EQ(selectorValue(c.selector), c.value) << c.selector;
    ColourPair p = colourPairFor(c.value);
    EXPECT_EQ(p.foreground, c.fg) << c.selector;
    EXPECT_EQ(p.background, c.bg) << c.selector;
    EXPECT_EQ(colourString(p.foreground, p.background), esc(c.body)) << c.selector;
  }
  caller::resetDoorInfo();
}

TEST(ColourString, SpecialPairsAndLimits) {
  caller::resetDoorInfo();
  doorInfo.ansiEnabled = 1;  // any nonzero value is true
  struct Case {
    int16_t f, b;
    std::string out;
  } cases[] = {
      {7, 0, esc("0")},       {0, 0, esc("0;8")},          {0, 7, esc("0;7")},
      {8, 0, esc("0;1;30;40")}, {13, 0, esc("0;1;35;40")}, {2, 0, esc("0;32;40")},
      {12, 0, esc("0;1;31;40")}, {31, 7, esc("0;1;5;37;47")}, {32, 0, ""}, {7, 8, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(colourString(c.f, c.b), c.out) << c.f << "," << c.b;
  doorInfo.ansiEnabled = kFalse;
  EXPECT_EQ(colourString(7, 0), "");
  EXPECT_EQ(colourString(15, 1), "");
  caller::resetDoorInfo();
}

// What the caller receives and what the local screen shows, for texts with colour codes.
TEST(WriteColoured, BytesOnTheLineAndCellsOnTheScreen) {
  const std::string notFound = "\x03" "2vkarena1.ans \x03" "6NOT\x03" "2 Found!";
  const std::string coloured = esc("0;1;33;40") + "vkarena1.ans " + esc("0;1;5;31;40") + "NOT" +
                               esc("0;1;33;40") + " Found!";
  struct Case {
    const char* name;
    std::string text;
    bool ansi, local, direct;
    std::string sent;
    std::string shown;  // the local row's first characters
  } cases[] = {
      {"plain", "no codes here", true, false, true, "no codes here", "no codes here"},
      {"not found, screen path", notFound, true, false, true, coloured, "vkarena1.ans NOT Found!"},
      {"not found, device path", notFound, true, false, false, coloured, "vkarena1.ans NOT Found!"},
      {"colour off", notFound, false, false, true, "vkarena1.ans NOT Found!",
       "vkarena1.ans NOT Found!"},
      {"colour off, device path", notFound, false, false, false, "vkarena1.ans NOT Found!",
       "vkarena1.ans NOT Found!"},
      {"local mode sends nothing", notFound, true, true, true, "", "vkarena1.ans NOT Found!"},
      {"code as the last byte", "end\x03", true, false, true, "end", "end"},
      {"selector a and a doubled code", "x\x03" "ay\x03\x03" "z", true, false, true,
       "x" + esc("0") + "y" + esc("0") + "z", "xyz"},
  };
  for (const auto& c : cases) {
    LineInMemory line;
    doorInfo.ansiEnabled = c.ansi ? kTrue : kFalse;
    doorInfo.directScreen = c.direct ? kTrue : kFalse;
    if (c.local) doorInfo.localMode = kTrue;
    platform::setColour(3, 0);
    platform::setCursor(5, 1);
    writeColoured(c.text);
    platform::flushLineOutput();
    EXPECT_EQ(line.take(), c.sent) << c.name;
    EXPECT_EQ(screen().rowText(5).substr(0, c.shown.size()), c.shown) << c.name;
    if (c.text == notFound) {
      bool colour = c.ansi;
      EXPECT_EQ(screen().cell(5, 1), (Cell{'v', uint8_t(colour ? 14 : 3), 0})) << c.name;
      EXPECT_EQ(screen().cell(5, 14), (Cell{'N', uint8_t(colour ? 28 : 3), 0})) << c.name;
      EXPECT_EQ(screen().cell(5, 18), (Cell{'F', uint8_t(colour ? 14 : 3), 0})) << c.name;
    }
  }
}

TEST(PositionCursor, BothScreensAndTheRowTwentyFiveRule) {
  LineInMemory line;
  platform::setTextRegion(1, 24);
  for (int r = 1; r <= 24; ++r) {
    platform::setCursor(r, 1);
    platform::writeText(std::string(1, static_cast<char>('a' + r - 1)));
  }
  platform::setCursor(25, 1);
  platform::writeText("STATUS");
  positionCursor(22, 30);
  EXPECT_EQ(platform::cursorRow(), 22);
  EXPECT_EQ(platform::cursorColumn(), 30);
  positionCursor(25, 10);
  platform::flushLineOutput();
  EXPECT_EQ(line.take(), "\x1b[22;30H\x1b[25;10H");
  EXPECT_EQ(platform::cursorRow(), 24);
  EXPECT_EQ(platform::cursorColumn(), 10);
  EXPECT_EQ(screen().cell(1, 1).ch, 'b');  // rows 1 to 24 went up by one
  EXPECT_EQ(screen().rowText(25).substr(0, 6), "STATUS");

  doorInfo.directScreen = kFalse;  // the device path takes the sequence as it is
  positionCursor(25, 3);
  EXPECT_EQ(platform::cursorRow(), 25);
  EXPECT_EQ(platform::cursorColumn(), 3);
}

TEST(NewLineAndEraseBack, BytesAndCursor) {
  LineInMemory line;
  platform::setTextRegion(1, 24);
  platform::setCursor(24, 5);
  platform::writeText("abcdef");
  newLine();
  EXPECT_EQ(platform::cursorRow(), 24);  // the region scrolled
  EXPECT_EQ(platform::cursorColumn(), 1);
  EXPECT_EQ(screen().rowText(23).substr(4, 6), "abcdef");
  platform::setCursor(10, 7);
  platform::writeText("xyz12");
  eraseBack(3);
  eraseBack(0);
  eraseBack(-2);
  platform::flushLineOutput();
  EXPECT_EQ(line.take(), "\r\n\b \b\b \b\b \b");
  EXPECT_EQ(platform::cursorColumn(), 9);
  EXPECT_EQ(screen().rowText(10).substr(6, 5), "xy   ");

  doorInfo.directScreen = kFalse;
  platform::setCursor(11, 1);
  platform::writeText("pq");
  eraseBack(1);
  newLine();
  platform::flushLineOutput();
  EXPECT_EQ(line.take(), "\b \b\r\n");
  EXPECT_EQ(screen().rowText(11).substr(0, 2), "p ");
  EXPECT_EQ(platform::cursorRow(), 12);
}

TEST(LocalMode, NothingReachesTheDriver) {
  vk::testing::TempDir dir;
  vk::testing::setUpLocalDoor();
  platform::resetDriverCounts();
  writeColoured("\x03" "2hello");
  positionCursor(3, 3);
  newLine();
  eraseBack(2);
  EXPECT_EQ(platform::driverCounts().carrierTests, 0);
  EXPECT_EQ(screen().cell(3, 3).ch, ' ');
  EXPECT_EQ(screen().cell(1, 1), (Cell{'h', 14, 0}));
  vk::testing::tearDownDoor();
}

}  // namespace
}  // namespace vk::screen
