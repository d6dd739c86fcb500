#include "screen/ansi_file.h"

#include <gtest/gtest.h>

#include <string>

#include "caller/door_info.h"
#include "platform/console/console_testing.h"
#include "platform/line/line_testing.h"
#include "screen/ansi_render_testing.h"
#include "screen/ansi_file_testing.h"
#include "support/local_door.h"
#include "support/memory_line.h"

namespace vk::screen {
namespace {

using caller::doorInfo;
using platform::Cell;
using platform::screen;
using vk::testing::LineInMemory;
using vk::testing::pathExists;
using vk::testing::readFile;
using vk::testing::writeFile;

std::string sentAfter(LineInMemory& line) { return line.take(); }

TEST(ShowAnsiFile, MissingOrEmptyFileIsReported) {
  for (bool empty : {false, true}) {
    LineInMemory line;
    resetAnsiScreenState();
    if (empty) writeFile("vkarena1.ans", "");
    platform::setCursor(3, 1);
    showAnsiFile("vkarena1.ans", kFalse);
    EXPECT_EQ(sentAfter(line),
              "\x1b[0;1;33;40mvkarena1.ans \x1b[0;1;5;31;40mNOT\x1b[0;1;33;40m Found!\x07\r\n");
    EXPECT_EQ(screen().rowText(3).substr(0, 23), "vkarena1.ans NOT Found!");
    EXPECT_EQ(screen().cell(3, 1), (Cell{'v', 14, 0}));
    EXPECT_EQ(screen().cell(3, 14), (Cell{'N', 28, 0}));
    EXPECT_EQ(platform::cursorRow(), 4);
    EXPECT_EQ(platform::cursorColumn(), 1);
    EXPECT_FALSE(pathExists("vkarena1.ans"));  // the empty one is gone
    // The debug log has it too, and the visit goes on.
    std::string log = vk::testing::readFile("DEBUG.MUL");
    EXPECT_EQ(log.rfind("vkarena1.ans not found, neither the node's own nor an installed one  ", 0), 0u) << log;
    unlink("DEBUG.MUL");
  }
}

// A screen the node lacks comes from the shared screen directory, where the installation put
// them; the node's own still wins, and an empty one of its own is cleared away first.
TEST(ShowAnsiFile, TheSharedScreenWhereTheNodeHasNone) {
  vk::testing::TempDir shared(false);
  writeFile(shared.at("vkarena1.ans"), "\x1b[1;1Hshared art\r\n");
  std::string before = sharedScreenDirectory();
  setSharedScreenDirForTesting(shared.path());
  struct Case {
    const char* name;
    const char* own;  // the node's own file; nullptr: none
    std::string shown;
  } cases[] = {{"none of its own", nullptr, "shared art"},
               {"its own", "\x1b[1;1Hthe node's art\r\n", "the node's art"},
               {"an empty one of its own", "", "shared art"}};
  for (const auto& c : cases) {
    LineInMemory line;
    resetAnsiScreenState();
    if (c.own) writeFile("vkarena1.ans", c.own);
    showAnsiFile("vkarena1.ans", kFalse);
    EXPECT_NE(sentAfter(line).find(c.shown), std::string::npos) << c.name;
    EXPECT_EQ(screen().rowText(1).substr(0, c.shown.size()), c.shown) << c.name;
    EXPECT_EQ(pathExists("vkarena1.ans"), c.own && *c.own) << c.name;
  }
  {
    LineInMemory line;
    showAnsiFile("uwon.ans", kFalse);  // in neither place
    EXPECT_NE(sentAfter(line).find("NOT"), std::string::npos);
  }
  setSharedScreenDirForTesting(before);
  EXPECT_EQ(readFile(shared.at("vkarena1.ans")), "\x1b[1;1Hshared art\r\n");  // left alone
}

TEST(ShowAnsiFile, ItemsGoOutAsReadAndShowOnARowEach) {
  LineInMemory line;
  resetAnsiScreenState();
  writeFile("s.ans", "\x1b[1;33mRed, Blue\r\n  padded  \r\nlast");
  platform::setCursor(1, 1);
  showAnsiFile("s.ans", kFalse);
  EXPECT_EQ(sentAfter(line), "\x1b[1;33mRedBluepaddedlast");
  EXPECT_EQ(screen().cell(1, 1), (Cell{'R', 14, 0}));
  EXPECT_EQ(screen().cell(2, 1), (Cell{'B', 14, 0}));  // the colour carries on
  EXPECT_EQ(screen().rowText(3).substr(0, 6), "padded");
  EXPECT_EQ(screen().rowText(4).substr(0, 4), "last");
}

TEST(ShowAnsiFile, ByteTwentySixEndsTheData) {
  LineInMemory line;
  writeFile("s.ans", "shown\r\n\x1A" "hidden\r\n");
  showAnsiFile("s.ans", kFalse);
  EXPECT_EQ(sentAfter(line), "shown");
}

TEST(ShowAnsiFile, TrailingBlanksEndTheDisplayInsteadOfFailing) {
  LineInMemory line;
  writeFile("s.ans", "art\r\n   \t ");
  showAnsiFile("s.ans", kFalse);  // would fail the door on an item that never begins
  EXPECT_EQ(sentAfter(line), "art");
}

TEST(ShowAnsiFile, BlankStopsOnlyWhenAsked) {
  struct Case {
    Flag stopOnBlank;
    bool fromModem;
    std::string sent;
  } cases[] = {
      {kTrue, false, "one"},        // a blank at the console stops before the next item
      {kTrue, true, "one"},         // and one from the caller as well
      {kFalse, false, "onetwothree"},
      {1, false, "onetwothree"},    // only -1 asks for it
  };
  for (const auto& c : cases) {
    LineInMemory line;
    writeFile("s.ans", "one\r\ntwo\r\nthree\r\n");
    // The key is polled before every item: let it arrive for the second poll.
    platform::queueLocalKeys("x");
    if (c.fromModem) {
      line.send(" ");
    } else {
      platform::queueLocalKeys(" ");
    }
    showAnsiFile("s.ans", c.stopOnBlank);
    std::string sent = sentAfter(line);
    if (c.fromModem && c.stopOnBlank == kTrue) {
      // The first poll takes the local "x"; the caller's blank comes with the second.
      EXPECT_EQ(sent, "one");
    } else {
      EXPECT_EQ(sent, c.sent) << c.stopOnBlank;
    }
  }
}

TEST(ShowAnsiFile, LocalModeSendsNothingAndShowsTheSame) {
  vk::testing::TempDir dir;
  vk::testing::setUpLocalDoor();
  resetAnsiScreenState();
  writeFile("s.ans", "\x1b[2;5H\x1b[0;32mgreen\r\n");
  platform::resetDriverCounts();
  showAnsiFile("s.ans", kFalse);
  EXPECT_EQ(screen().cell(2, 5), (Cell{'g', 2, 0}));
  EXPECT_EQ(platform::driverCounts().sends, 0);
  vk::testing::tearDownDoor();
}

TEST(ShowAnsiFile, ConsoleDevicePathWhenNotDirect) {
  LineInMemory line;
  doorInfo.directScreen = kFalse;
  writeFile("s.ans", "\x03" "2ab\r\n");
  showAnsiFile("s.ans", kFalse);
  EXPECT_EQ(sentAfter(line), "\x1b[0;1;33;40mab");
  EXPECT_EQ(screen().cell(1, 1), (Cell{'a', 14, 0}));
}

}  // namespace
}  // namespace vk::screen

namespace vk::screen {
namespace {

// Our own screens, shown locally under the status line, stand where the caller sees them: no
// line end of the local screen scrolls them.
TEST(OurScreens, StandInPlaceOnTheLocalScreen) {
  struct Case {
    const char* file;
    int row, col;
    uint8_t ch;
  } cases[] = {
      {"vkarena1.ans", 1, 2, 0xB0}, {"vkarena2.ans", 10, 28, 0xC9}, {"vkarena2.ans", 19, 64, 0xBC},
      {"ulose.ans", 1, 2, 0xB0},    {"uwon.ans", 23, 79, 0xB0},
  };
  for (const auto& c : cases) {
    vk::testing::TempDir dir;
    vk::testing::setUpLocalDoor();
    resetAnsiScreenState();
    platform::setTextRegion(1, 24);
    writeFile(c.file, vk::testing::readFile(std::string(VK_SCREENS_DIR) + "/" + c.file));
    showAnsiFile(c.file, kFalse);
    EXPECT_EQ(screen().cell(c.row, c.col).ch, c.ch) << c.file;
    EXPECT_LE(platform::cursorRow(), 24) << c.file;
    vk::testing::tearDownDoor();
  }
}

}  // namespace
}  // namespace vk::screen
