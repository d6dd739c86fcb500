#include "caller/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "caller/door_info_testing.h"
#include "game/startup.h"
#include "link/debug_log.h"
#include "platform/console/console_testing.h"
#include "support/local_door.h"
#include "support/memory_line.h"

namespace vk::caller {
namespace {

using platform::Cell;
using platform::screen;

const std::string kSep = " \xB3 ";

class StatusLine : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDoorInfo();
    platform::resetConsole();
    doorInfo.statusForeground = 14;
    doorInfo.statusBackground = 1;
    game::takeDropFile(DropFileChoice{});
    game::deriveSettings();
  }
  void TearDown() override {
    resetDoorInfo();
    platform::resetConsole();
  }
};

TEST_F(StatusLine, LocalDefaultsCellByCell) {
  platform::setCursor(7, 12);
  platform::setColour(12, 3);
  drawStatusLine();
  std::string expected = "Mr. SysOp" + kSep + "(LOCAL)" + kSep + "60 Min." + kSep;
  ASSERT_EQ(expected.size(), 32u);
  expected += std::string(28, ' ') + "VORTEX KEEP ARENA!!!";
  EXPECT_EQ(screen().rowText(25), expected);
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(screen().cell(25, c).fg, 14) << c;
    EXPECT_EQ(screen().cell(25, c).bg, 1) << c;
  }
  EXPECT_EQ(screen().cell(25, 11).ch, 0xB3);
  EXPECT_EQ(platform::cursorRow(), 7);
  EXPECT_EQ(platform::cursorColumn(), 12);
  EXPECT_EQ(screen().foreground(), 7);
  EXPECT_EQ(screen().background(), 0);
  EXPECT_EQ(screen().regionTop(), 1);
  EXPECT_EQ(screen().regionBottom(), 24);
  // Text running off the region's end scrolls rows 1 to 24 only.
  platform::setCursor(24, 1);
  platform::writeLine("scrolls");
  EXPECT_EQ(screen().rowText(25), expected);
}

TEST_F(StatusLine, MinutesAndSpeed) {
  struct Case {
    int32_t seconds, speed;
    std::string info;
  } cases[] = {
      {59, 0, "Mr. SysOp" + kSep + "(LOCAL)" + kSep + "0 Min." + kSep},
      {119, 0, "Mr. SysOp" + kSep + "(LOCAL)" + kSep + "1 Min." + kSep},
      {3600, 0, "Mr. SysOp" + kSep + "(LOCAL)" + kSep + "60 Min." + kSep},
      {900, 9600, "JOHN SMITH" + kSep + "9600 Baud" + kSep + "15 Min." + kSep},
      {-120, 300, "JOHN SMITH" + kSep + "300 Baud" + kSep + "2 Min." + kSep},
      {60 * 40000, 2400, "JOHN SMITH" + kSep + "2400 Baud" + kSep + "25536 Min." + kSep},
  };
  for (const auto& c : cases) {
    SetUp();
    doorInfo.secondsLeft = c.seconds;
    doorInfo.connectSpeed = c.speed;
    if (c.speed) doorInfo.userName = "JOHN SMITH";
    EXPECT_EQ(statusInformation(), c.info) << c.seconds;
  }
}

TEST_F(StatusLine, LongInformationCutsTheTitleForGood) {
  doorInfo.userName = std::string(30, 'N');
  doorInfo.connectSpeed = 1234567;
  doorInfo.secondsLeft = 60 * 12345;
  ASSERT_EQ(statusInformation().size(), 61u);
  drawStatusLine();
  EXPECT_EQ(doorInfo.doorTitle, "VORTEX KEEP ARENA!!");
  EXPECT_EQ(screen().rowText(25).substr(61), "VORTEX KEEP ARENA!!");
  doorInfo.errorMessage = "X ";
  EXPECT_EQ(link::debugLogLine().substr(0, 28), "X VORTEX KEEP ARENA!! Date >");
}

TEST_F(StatusLine, NothingWithoutTheFlags) {
  for (int which = 0; which < 2; ++which) {
    SetUp();
    if (which == 0) doorInfo.statusLineOn = kFalse;
    if (which == 1) doorInfo.directScreen = kFalse;
    platform::setCursor(5, 5);
    platform::setColour(12, 3);
    drawStatusLine();
    EXPECT_EQ(screen().rowText(25), std::string(80, ' '));
    EXPECT_EQ(platform::cursorRow(), 5);
    EXPECT_EQ(screen().foreground(), 12);
    EXPECT_EQ(screen().regionBottom(), 25);
  }
}

TEST_F(StatusLine, ClearLeavesEightyBlankCells) {
  drawStatusLine();
  platform::setCursor(3, 4);
  platform::setColour(11, 2);
  clearStatusLine();
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(screen().cell(25, c), (Cell{' ', 7, 0})) << c;
  EXPECT_EQ(platform::cursorRow(), 3);
  EXPECT_EQ(platform::cursorColumn(), 4);
  EXPECT_EQ(screen().regionBottom(), 25);
  EXPECT_EQ(screen().foreground(), 7);
}

}  // namespace
}  // namespace vk::caller
