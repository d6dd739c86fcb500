#include "platform/console/screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace vk::platform {
namespace {

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// A model with every row labelled by its number in its first column, for watching scrolls.
ScreenModel labelled() {
  ScreenModel m;
  for (int r = 1; r <= kRows; ++r) {
    m.setCursor(r, 1);
    m.writeText(std::string(1, static_cast<char>('A' + r - 1)));
  }
  return m;
}

std::string firstColumn(const ScreenModel& m) {
  std::string s;
  for (int r = 1; r <= kRows; ++r) s += static_cast<char>(m.cell(r, 1).ch);
  return s;
}

TEST(ScreenModel, WriteTextWrapsWithoutScrollingAFilledRow) {
  ScreenModel m = labelled();
  m.setTextRegion(1, 24);
  m.setCursor(24, 1);
  m.writeText(std::string(80, 'x'));
  EXPECT_EQ(m.cursorRow(), 24);
  EXPECT_EQ(m.cursorColumn(), 81);
  EXPECT_EQ(firstColumn(m), "ABCDEFGHIJKLMNOPQRSTUVWxY");  // nothing scrolled yet
  m.writeText("y");  // runs on past the region's last row: the region scrolls, row 25 stays
  EXPECT_EQ(firstColumn(m), "BCDEFGHIJKLMNOPQRSTUVWxyY");
  EXPECT_EQ(m.cursorRow(), 24);
  EXPECT_EQ(m.cursorColumn(), 2);
}

TEST(ScreenModel, EightiethColumnOfRowTwentyFiveDoesNotScroll) {
  ScreenModel m = labelled();
  m.setTextRegion(1, 25);
  m.setCursor(25, 1);
  m.writeText(std::string(80, '='));
  EXPECT_EQ(firstColumn(m), "ABCDEFGHIJKLMNOPQRSTUVWX=");
  EXPECT_EQ(m.rowText(25), std::string(80, '='));
}

TEST(ScreenModel, WriteLineScrollsOnlyTheRegion) {
  ScreenModel m = labelled();
  m.setTextRegion(1, 24);
  m.setCursor(10, 5);
  m.writeLine("hi");
  EXPECT_EQ(m.cursorRow(), 11);
  EXPECT_EQ(m.cursorColumn(), 1);
  m.setCursor(24, 1);
  m.setColour(14, 1);
  m.writeLine("");
  EXPECT_EQ(firstColumn(m), std::string("BCDEFGHIJKLMNOPQRSTUVWX ") + "Y");
  EXPECT_EQ(m.cell(24, 1), (Cell{' ', 14, 1}));  // the new row is blank in the current colours
  EXPECT_EQ(m.cursorRow(), 24);
  // A line end below the region brings the cursor back into it; row 25 is never scrolled.
  m.setCursor(25, 3);
  m.writeLine("");
  EXPECT_EQ(m.cell(25, 1).ch, 'Y');
  EXPECT_EQ(m.cursorRow(), 24);
}

TEST(ScreenModel, ClearingKeepsWhatLiesOutsideTheRegion) {
  ScreenModel m = labelled();
  m.setColour(7, 4);
  m.setTextRegion(1, 24);
  m.clearTextRegion();
  EXPECT_EQ(firstColumn(m), blanks(24) + "Y");
  EXPECT_EQ(m.cell(3, 3), (Cell{' ', 7, 4}));
  EXPECT_EQ(m.cursorRow(), 1);
  m.clearScreen();
  EXPECT_EQ(firstColumn(m), blanks(25));
}

TEST(ScreenModel, CursorAndColoursAreKeptInRange) {
  ScreenModel m;
  m.setCursor(0, 99);
  EXPECT_EQ(m.cursorRow(), 1);
  EXPECT_EQ(m.cursorColumn(), 80);
  m.setCursor(30, -4);
  EXPECT_EQ(m.cursorRow(), 25);
  EXPECT_EQ(m.cursorColumn(), 1);
  m.setColour(28, 1);
  m.setColour(12);  // the background stays
  EXPECT_EQ(m.foreground(), 12);
  EXPECT_EQ(m.background(), 1);
}

// The colour strings the door sends, as the console device understands them.
TEST(ScreenModel, DeviceColourStrings) {
  struct Case {
    const char* body;
    int fg, bg;
  } cases[] = {
      {"0", 7, 0},           {"0;8", 0, 0},          {"0;7", 0, 7},         {"0;1;36;40", 11, 0},
      {"0;1;33;40", 14, 0},  {"0;35;40", 5, 0},      {"0;1;37;44", 15, 1},  {"0;32;40", 2, 0},
      {"0;1;5;31;40", 28, 0}, {"0;34;40", 1, 0},     {"0;1;37;40", 15, 0},  {"0;1;32;40", 10, 0},
      {"0;1;33;44", 14, 1},  {"0;1;35;44", 13, 1},   {"0;1;36;44", 11, 1},  {"0;37;44", 7, 1},
      {"0;1;33;42", 14, 2},  {"0;1;37;42", 15, 2},   {"0;1;37;46", 15, 3},  {"0;1;33;46", 14, 3},
      {"0;30;46", 0, 3},     {"0;1;37;41", 15, 4},   {"0;1;33;41", 14, 4},  {"0;1;36;41", 11, 4},
      {"0;1;32;41", 10, 4},  {"0;1;37;45", 15, 5},   {"0;1;33;45", 14, 5},  {"0;30;45", 0, 5},
      {"0;30;43", 0, 6},     {"0;1;36;43", 11, 6},   {"0;1;33;43", 14, 6},  {"0;1;37;43", 15, 6},
      {"0;34;47", 1, 7},     {"0;1;33;47", 14, 7},   {"0;1;37;47", 15, 7},  {"0;5;37;40", 23, 0},
      {"0;1;5;33;40", 30, 0}, {"0;1;5;37;40", 31, 0}, {"0;1;30;40", 8, 0},  {"0;1;35;40", 13, 0},
  };
  for (const auto& c : cases) {
    ScreenModel m;
    m.setColour(3, 5);
    m.writeDevice(std::string("\x1b[") + c.body + "m");
    EXPECT_EQ(m.foreground(), c.fg) << c.body;
    EXPECT_EQ(m.background(), c.bg) << c.body;
  }
}

// What the console device makes of sequences the door never sends.
TEST(ScreenModel, DeviceOddSequences) {
  std::string sixteenResets;
  for (int k = 0; k < 16; ++k) sixteenResets += "0;";
  struct Case {
    const char* name;
    std::string text;
    int fg, bg, row, column;
  } cases[] = {
      {"the 16th parameter counts", "\x1b[" + sixteenResets.substr(2) + "31m", 4, 0, 10, 20},
      {"parameters past the 16th are dropped", "\x1b[" + sixteenResets + "31m", 7, 0, 10, 20},
      {"other bytes are passed over", "\x1b[0;1?;3 3m", 14, 0, 10, 20},
      {"an empty parameter reads as 0", "\x1b[1;;44m", 7, 1, 10, 20},
      {"no parameter resets", "\x1b[m", 7, 0, 10, 20},
      {"a huge number is held", "\x1b[99999999999999999;4H", 3, 5, 25, 4},
      {"an empty row is the first", "\x1b[;7H", 3, 5, 1, 7},
      {"no column is the first", "\x1b[6H", 3, 5, 6, 1},
      {"a third parameter is passed over", "\x1b[2;3;4H", 3, 5, 2, 3},
      {"[ is a final of its own", "\x1b[5[7H", 3, 5, 10, 22},
  };
  for (const auto& c : cases) {
    ScreenModel m;
    m.setColour(3, 5);
    m.setCursor(10, 20);
    m.writeDevice(c.text);
    EXPECT_EQ(m.foreground(), c.fg) << c.name;
    EXPECT_EQ(m.background(), c.bg) << c.name;
    EXPECT_EQ(m.cursorRow(), c.row) << c.name;
    EXPECT_EQ(m.cursorColumn(), c.column) << c.name;
  }
}

TEST(ScreenModel, DeviceCursorAndControlCharacters) {
  ScreenModel m;
  m.writeDevice("\x1b[22;30H");
  EXPECT_EQ(m.cursorRow(), 22);
  EXPECT_EQ(m.cursorColumn(), 30);
  m.writeDevice("\x1b[5;7f\x1b[0;1;35;40m\x02");
  EXPECT_EQ(m.cell(5, 7), (Cell{2, 13, 0}));
  m.writeDevice("\x1b[H");
  EXPECT_EQ(m.cursorRow(), 1);
  EXPECT_EQ(m.cursorColumn(), 1);
  m.writeDevice("\x1b[99;99H");
  EXPECT_EQ(m.cursorRow(), 25);
  EXPECT_EQ(m.cursorColumn(), 80);

  m.setCursor(3, 10);
  m.writeDevice("abc\b\b\bxyz");  // back over three characters, then over them
  EXPECT_EQ(m.rowText(3).substr(9, 3), "xyz");
  m.writeDevice("\b \b");
  EXPECT_EQ(m.rowText(3).substr(9, 3), "xy ");
  EXPECT_EQ(m.cursorColumn(), 12);
  m.writeDevice("\r");
  EXPECT_EQ(m.cursorColumn(), 1);
  m.writeDevice("\n");
  EXPECT_EQ(m.cursorRow(), 4);
  EXPECT_EQ(m.cursorColumn(), 1);
  m.setCursor(5, 1);
  m.writeDevice("\b");  // no further left than column 1
  EXPECT_EQ(m.cursorColumn(), 1);

  // Other bytes, a lone ESC among them, are cells; a sequence cut off at the end is dropped, and
  // one the device does not know is swallowed.
  m.setCursor(6, 1);
  m.writeDevice("\x1bX\x07\x1b[2J!\x1b[1;3");
  EXPECT_EQ(m.rowText(6).substr(0, 5), "\x1bX\x07! ");
  EXPECT_EQ(m.cursorRow(), 6);
  EXPECT_EQ(m.cursorColumn(), 5);
}

TEST(ScreenModel, ChangedRowsAreTracked) {
  ScreenModel m;
  m.takeChangedRows();
  m.setCursor(3, 80);
  m.writeText("ab");
  EXPECT_EQ(m.takeChangedRows(), (1u << 2) | (1u << 3));
  EXPECT_EQ(m.takeChangedRows(), 0u);
}

}  // namespace
}  // namespace vk::platform
