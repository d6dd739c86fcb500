#include "screen/ansi_render_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller/door_info_testing.h"
#include "platform/console/console_testing.h"
#include "support/temp_dir.h"

namespace vk::screen {
namespace {

using caller::doorInfo;
using platform::Cell;
using platform::screen;

// The local screen as the start-up leaves it with the status line: rows 1 to 24 scroll, row 25
// holds a marked status row.
class AnsiRender : public ::testing::Test {
 protected:
  void SetUp() override {
    caller::resetDoorInfo();
    platform::resetConsole();
    resetAnsiScreenState();
    doorInfo.statusLineOn = kTrue;
    platform::setCursor(25, 1);
    platform::setColour(14, 1);
    platform::writeText(std::string(80, '#'));
    platform::setTextRegion(1, 24);
    platform::setColour(7, 0);
    platform::setCursor(1, 1);
  }
  void TearDown() override {
    caller::resetDoorInfo();
    platform::resetConsole();
    resetAnsiScreenState();
  }
  static void statusRowIntact() { EXPECT_EQ(screen().rowText(25), std::string(80, '#')); }
  /// Every prefix of `art` rendered on a fresh screen: the cursor stays on the screen and row 25
  /// is never written.
  void everyPrefixKeepsRowTwentyFive(const std::string& art);
};

TEST_F(AnsiRender, TextWithoutSequencesEndsWithALineEnd) {
  renderAnsiLocally("plain words");
  EXPECT_EQ(screen().rowText(1).substr(0, 11), "plain words");
  EXPECT_EQ(platform::cursorRow(), 2);
  EXPECT_EQ(platform::cursorColumn(), 1);
  renderAnsiLocally("\x1b" "X lone escape");  // not followed by "[": plain text
  EXPECT_EQ(screen().rowText(2).substr(0, 14), "\x1b" "X lone escape");
}

TEST_F(AnsiRender, Colours) {
  struct Case {
    const char* name;
    std::string text;
    int fg, bg;  // of the last character written
  } cases[] = {
      {"yellow", "abc\x1b[1;33mxyz", 14, 0},
      {"yellow on blue", "\x1b[0;1;33;44mY", 14, 1},
      {"reset comes last", "\x1b[1;0mX", 7, 0},
      {"reverse does not swap", "\x1b[0;33;44m\x1b[7mR", 0, 7},
      {"concealed", "\x1b[0;1;5;36m\x1b[8mC", 24, 0},
      {"leading zero ignored", "\x1b[0;1;34m\x1b[01;33mZ", 14, 0},
      {"unknown parameters ignored", "\x1b[0m\x1b[22;39;4;00;31mU", 4, 0},
      {"blinking light red", "\x1b[0;1;5;31;40mB", 28, 0},
      {"no parameters keeps the state", "\x1b[0;32;41m\x1b[mG", 2, 4},
      {"[ and ESC part parameters", "\x1b[0;1[33\x1b" "44mS", 14, 1},
  };
  for (const auto& c : cases) {
    SetUp();
    renderAnsiLocally(c.text);
    int col = static_cast<int>(screen().rowText(1).find_last_not_of(' ')) + 1;
    EXPECT_EQ(screen().cell(1, col).fg, c.fg) << c.name;
    EXPECT_EQ(screen().cell(1, col).bg, c.bg) << c.name;
  }
  SetUp();
  renderAnsiLocally("abc\x1b[1;33mxyz");
  EXPECT_EQ(screen().cell(1, 1).fg, 7);  // abc in the colour in force
}

TEST_F(AnsiRender, FirstBrightIsDarkGreyBecauseTheStateStartsBlack) {
  renderAnsiLocally("\x1b[1mD");
  EXPECT_EQ(screen().cell(1, 1), (Cell{'D', 8, 0}));
}

TEST_F(AnsiRender, ColoursCarryAcrossCalls) {
  renderAnsiLocally("\x1b[1;33mRed");
  renderAnsiLocally("Blue");
  EXPECT_EQ(screen().cell(2, 1), (Cell{'B', 14, 0}));
}

TEST_F(AnsiRender, Positions) {
  struct Case {
    const char* name;
    std::string setup, seq;
    int row, col;
  } cases[] = {
      {"row and column", "", "\x1b[10;20H", 10, 20},
      {"f as H", "", "\x1b[3;4f", 3, 4},
      {"empty first parameter", "\x1b[5;7H", "\x1b[;20H", 20, 7},
      {"repeat the stored position", "\x1b[6;9H\x1b[2;2f", "\x1b[H", 2, 2},
      {"nothing stored is 1,1", "", "\x1b[H", 1, 1},
      {"fraction rounds to even", "", "\x1b[2.5;3.5H", 2, 4},
      {"far off clamps", "", "\x1b[0;-5H", 1, 1},
      {"huge numbers clamp", "", "\x1b[99999999999;7H", 24, 7},
      {"up", "\x1b[3;10H", "\x1b[5A", 1, 10},
      {"up without a number", "\x1b[3;10H", "\x1b[A", 3, 10},
      {"down", "\x1b[3;10H", "\x1b[4B", 7, 10},
      {"right", "\x1b[3;10H", "\x1b[5C", 3, 15},
      {"left past the edge", "\x1b[3;10H", "\x1b[50D", 3, 1},
      {"restore before any save", "\x1b[9;9H", "\x1b[u", 1, 1},
      {"save and restore", "\x1b[4;6H\x1b[s\x1b[10;10H", "\x1b[u", 4, 6},
      {"ignored finals", "\x1b[4;6H", "\x1b[?7h\x1b[0p", 4, 6},
  };
  for (const auto& c : cases) {
    SetUp();
    // Moves act within one call; the line end that ends every call is left out of the check by
    // placing the cursor in the last sequence of the call.
    renderAnsiLocally(c.setup + c.seq + "\x1b[s");
    EXPECT_EQ(ansiScreenState.savedRow, c.row) << c.name;
    EXPECT_EQ(ansiScreenState.savedColumn, c.col) << c.name;
    statusRowIntact();
  }
}

// How a parameter reads as a number: a sign, digits and a fraction, nothing more; and which
// parameters a sequence hands on.
TEST_F(AnsiRender, ParameterNumbers) {
  struct Case {
    const char* name;
    std::string setup, seq;
    int row, col;
  } cases[] = {
      {"an exponent is no part of it", "", "\x1b[3;1e2H", 3, 1},
      {"nor a capital one", "", "\x1b[3;1E+1H", 3, 1},
      {"nor one written with d", "", "\x1b[2d1;5H", 2, 5},
      {"a plus sign", "\x1b[5;10H", "\x1b[+3C", 5, 13},
      {"a minus sign moves the other way", "\x1b[5;10H", "\x1b[-3C", 5, 7},
      {"a sign alone is 0", "\x1b[5;7H", "\x1b[3;+H", 3, 1},
      {"a point alone is 0", "\x1b[5;7H", "\x1b[3;.H", 3, 1},
      {"a fraction without a whole part", "\x1b[5;10H", "\x1b[.5B", 6, 10},
      {"a point without a fraction", "", "\x1b[4.;6.H", 4, 6},
      {"a second point ends it", "", "\x1b[2.5.1;6H", 2, 6},
      {"a blank ends it", "", "\x1b[1 2;6H", 1, 6},
      {"a letter ends it", "", "\x1b[4x;6H", 4, 6},
      {"one that does not begin with a number is 0", "\x1b[5;7H", "\x1b[x4;6H", 1, 6},
      {"only the first 64 characters count", "", "\x1b[" + std::string(64, '0') + "7;6H", 1, 6},
      {"64 characters count whole", "", "\x1b[" + std::string(63, '0') + "7;6H", 7, 6},
      {"empty parameters are passed over", "\x1b[5;10H", "\x1b[;;3C", 5, 13},
      {"a move takes its first parameter only", "\x1b[5;10H", "\x1b[2;7C", 5, 12},
      {"a position its first two only", "", "\x1b[3;4;5H", 3, 4},
      {"[ parts parameters as ; does", "", "\x1b[4[6H", 4, 6},
      {"so does ESC", "", "\x1b[3\x1b" "9H", 3, 9},
  };
  for (const auto& c : cases) {
    SetUp();
    renderAnsiLocally(c.setup + c.seq + "\x1b[s");
    EXPECT_EQ(ansiScreenState.savedRow, c.row) << c.name;
    EXPECT_EQ(ansiScreenState.savedColumn, c.col) << c.name;
  }
}

TEST_F(AnsiRender, RowTwentyFiveScrollsInsteadOfWritingThere) {
  renderAnsiLocally("top");
  renderAnsiLocally("\x1b[99;99HX");
  EXPECT_EQ(ansiScreenState.targetRow, 25);
  EXPECT_EQ(screen().cell(23, 80).ch, 'X');  // written on row 24, which the line end scrolled up
  EXPECT_EQ(screen().rowText(1).substr(0, 3), "   ");  // rows 1 to 24 went up
  statusRowIntact();
}

TEST_F(AnsiRender, EraseAndClear) {
  renderAnsiLocally("\x1b[2;1H" + std::string(80, 'x'));
  renderAnsiLocally("\x1b[2;75H\x1b[K\x1b[s");
  EXPECT_EQ(screen().rowText(2), std::string(74, 'x') + std::string(6, ' '));
  EXPECT_EQ(ansiScreenState.savedColumn, 75);
  renderAnsiLocally("\x1b[J\x1b[0J");
  EXPECT_EQ(screen().rowText(2), std::string(74, 'x') + std::string(6, ' '));
  renderAnsiLocally("\x1b[2J");
  EXPECT_EQ(screen().rowText(2), std::string(80, ' '));
  statusRowIntact();
  doorInfo.statusLineOn = kFalse;
  renderAnsiLocally("\x1b[2J");
  EXPECT_EQ(screen().rowText(25), std::string(80, ' '));
}

TEST_F(AnsiRender, OnlyEscTwoJWrittenJustSoClears) {
  struct Case {
    std::string seq;
    bool clears;
  } cases[] = {
      {"\x1b[2J", true},    {"\x1b[;2J", false}, {"\x1b[2;J", false},
      {"\x1b[02J", false},  {"\x1b[2[J", false}, {"\x1b[2;2J", false},
  };
  for (const auto& c : cases) {
    SetUp();
    renderAnsiLocally("\x1b[3;1Hkept" + c.seq);
    EXPECT_EQ(screen().rowText(3).substr(0, 4), c.clears ? "    " : "kept") << c.seq.substr(1);
  }
}

TEST_F(AnsiRender, UnrecognisedFinalRunsOnToTheNextFinal) {
  // ESC [?7l has no final of its own: the sequence runs on to the "m" of "more", whose handler
  // finds no parameter it knows; what follows is text.
  renderAnsiLocally("\x1b[0;32m\x1b[?7lxyz more text");
  EXPECT_EQ(screen().rowText(1).substr(0, 8), "ore text");
  EXPECT_EQ(screen().cell(1, 1).fg, 2);
}

TEST_F(AnsiRender, UnfinishedSequenceIsDroppedAtTheEnd) {
  renderAnsiLocally("ab\x1b[1;3");
  EXPECT_EQ(screen().rowText(1).substr(0, 4), "ab  ");
  EXPECT_EQ(platform::cursorRow(), 2);
  renderAnsiLocally("\x1b[");
  EXPECT_EQ(platform::cursorRow(), 3);
}

// A text rendered in pieces, cut anywhere, even inside a sequence or right after its ESC, shows
// exactly what the whole text shows.
TEST_F(AnsiRender, PiecesShowWhatTheWholeShows) {
  std::string text = "ab\x1b[1;33mcd\x1b[5;10Hef\x1b[2Ktail\x1b[0;4" "4mg\x1b[3";
  for (size_t cut1 = 0; cut1 <= text.size(); ++cut1) {
    for (size_t cut2 = cut1; cut2 <= text.size(); cut2 += 3) {
      SetUp();
      renderAnsiLocally(text);
      std::vector<std::string> whole;
      for (int r = 1; r <= 25; ++r) whole.push_back(screen().rowText(r));
      int row = platform::cursorRow(), col = platform::cursorColumn(), fg = screen().foreground();
      SetUp();
      renderAnsiPiece(std::string_view(text).substr(0, cut1), false);
      renderAnsiPiece(std::string_view(text).substr(cut1, cut2 - cut1), false);
      renderAnsiPiece(std::string_view(text).substr(cut2), true);
      for (int r = 1; r <= 25; ++r) ASSERT_EQ(screen().rowText(r), whole[static_cast<size_t>(r - 1)]) << cut1 << "," << cut2;
      ASSERT_EQ(platform::cursorRow(), row) << cut1 << "," << cut2;
      ASSERT_EQ(platform::cursorColumn(), col) << cut1 << "," << cut2;
      ASSERT_EQ(screen().foreground(), fg) << cut1 << "," << cut2;
    }
  }
}

// A busy screen of our own, as art made elsewhere is: colour changes in every form, positions
// in and beyond the screen, cursor moves, saves and restores, erasures, lines longer than the
// screen and more lines than it has, code page 437 bytes and controls, and a SAUCE-like tail.
std::string busyScreen() {
  std::string s;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const char* moves[] = {"A", "B", "C", "D", "H", "f", "s", "u", "K", "J", "2J", "m"};
  while (s.size() < 16000) {
    switch (next(6)) {
      case 0:  // colours: reset, bright, blink, reverse, concealed, fore- and background
        s += "\x1b[" + std::to_string(next(2) ? 0 : 1) + ";" + std::to_string(30 + next(8)) + ";" +
             std::to_string(40 + next(8)) + (next(4) ? "" : ";5;7;8") + "m";
        break;
      case 1:  // a position, sometimes far off the screen
        s += "\x1b[" + std::to_string(next(40)) + ";" + std::to_string(next(120)) + (next(2) ? "H" : "f");
        break;
      case 2:  // a cursor move with a count, or without one
        s += "\x1b[" + (next(2) ? std::to_string(next(99)) : std::string()) + moves[next(12)];
        break;
      case 3:  // a run of code page 437 art, longer than a row at times
        for (uint32_t i = 0, n = 1 + next(130); i < n; ++i) s += static_cast<char>(0x80 + next(128));
        break;
      case 4:  // line ends of every kind, and a run of them to scroll the screen
        for (uint32_t i = 0, n = 1 + next(30); i < n; ++i) s += next(3) ? "\r\n" : next(2) ? "\n" : "\r";
        break;
      default:  // plain text with controls among it
        s += "the crowd roars";
        s += static_cast<char>(next(32));
        break;
    }
  }
  s += "\x1a" "SAUCE00" "busy screen for the door's tests";
  return s;
}

void AnsiRender::everyPrefixKeepsRowTwentyFive(const std::string& art) {
  std::string busy = art + "\x1b[25;1Hrow25\x1b[99B\x1b[s\x1b[u\x1b[K\x1b[30;90f\x1b[2J";
  for (size_t len = 0; len <= busy.size(); len += 97) {
    SetUp();
    renderAnsiLocally(std::string_view(busy).substr(0, len));
    EXPECT_GE(platform::cursorRow(), 1);
    EXPECT_LE(platform::cursorRow(), 24) << len;
    EXPECT_GE(platform::cursorColumn(), 1);
    EXPECT_LE(platform::cursorColumn(), 81);
    if (screen().rowText(25) != std::string(80, '#')) {
      ADD_FAILURE() << "row 25 written at prefix " << len;
      return;
    }
  }
}

// Every prefix of a busy screen file: the cursor stays on the screen and row 25 is never written.
TEST_F(AnsiRender, EveryPrefixOfABusyScreenKeepsRowTwentyFive) {
  everyPrefixKeepsRowTwentyFive(busyScreen());
}

// The same for art made by others, from the shared test material.
TEST_F(AnsiRender, EveryPrefixOfSharedArtKeepsRowTwentyFive) {
  const std::string shared = VK_SHARED_TESTDATA;
  if (shared.empty()) GTEST_SKIP() << "no shared test material: VK_SHARED_TESTDATA is not set";
  std::string dir = shared + "/ansi-art";
  if (!vk::testing::pathExists(dir)) GTEST_SKIP() << "no shared ANSI art: " << dir << " is missing";
  std::string art;
  for (const char* name : {"bs-alove.ans", "cl_-al02.ans", "n-silove.ans"}) {
    std::string piece = vk::testing::readFile(dir + "/" + name);
    ASSERT_FALSE(piece.empty()) << dir << "/" << name << " is missing or empty";
    art += piece;
  }
  everyPrefixKeepsRowTwentyFive(art);
}

}  // namespace
}  // namespace vk::screen
