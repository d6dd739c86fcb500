#include "platform/console/console_testing.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/line/line.h"
#include "platform/stop.h"
#include "platform/wait/wait.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace vk::platform {
namespace {

using namespace std::chrono;

system_clock::time_point localTime(int year, int mon, int day, int h, int m, int s, int ms) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = mon - 1;
  tm.tm_mday = day;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&tm)) + milliseconds(ms);
}

TEST(Clock, DateAndTimeTexts) {
  struct Case {
    system_clock::time_point when;
    const char* date;
    const char* time;
  } cases[] = {
      {localTime(1993, 12, 31, 9, 5, 0, 0), "12-31-1993", "09:05:00"},
      {localTime(2026, 3, 2, 21, 14, 59, 499), "03-02-2026", "21:14:59"},
      {localTime(2026, 3, 2, 21, 14, 59, 500), "03-02-2026", "21:15:00"},  // nearest second
      {localTime(2026, 1, 5, 0, 0, 0, 0), "01-05-2026", "00:00:00"},
  };
  for (const auto& c : cases) {
    pinClock(c.when);
    EXPECT_EQ(dateText(), c.date);
    EXPECT_EQ(timeText(), c.time);
  }
  pinClock(std::nullopt);
}

TEST(Clock, SecondsSinceMidnightInTicks) {
  pinClock(localTime(2026, 6, 1, 1, 0, 0, 30));
  EXPECT_FLOAT_EQ(secondsSinceMidnight(), static_cast<float>(std::floor(3600.03 * 18.2) / 18.2));
  pinClock(localTime(2026, 6, 1, 0, 0, 0, 50));
  EXPECT_FLOAT_EQ(secondsSinceMidnight(), 0.0f);  // within the first tick
  pinClock(std::nullopt);
  float s = secondsSinceMidnight();
  EXPECT_GE(s, 0.0f);
  EXPECT_LT(s, 86400.0f);
}

TEST(Console, QueuedKeysComeOneAtATime) {
  resetConsole();
  queueLocalKeys(std::string("a\0;" "b\0", 5));
  EXPECT_EQ(pollLocalKey(), "a");
  EXPECT_EQ(pollLocalKey(), std::string("\0;", 2));
  EXPECT_EQ(pollLocalKey(), "b");
  EXPECT_EQ(pollLocalKey(), std::string(1, '\0'));  // a lone zero byte at the end is a key
  EXPECT_EQ(pollLocalKey(), "");                    // headless: nothing more
}

TEST(Console, TonesAreCounted) {
  resetConsole();
  playTone(40, 0.1f);
  playTone(60, 0.1f);
  EXPECT_EQ(tonesPlayed(), 2);
  EXPECT_EQ(lastToneFrequency(), 60);
}

TEST(Console, OperationsReachTheModel) {
  resetConsole();
  setTextRegion(1, 24);
  setColour(14, 1);
  setCursor(25, 1);
  writeText(std::string(80, '#'));
  setColour(7, 0);
  setCursor(24, 1);
  writeLine("scrolls");
  EXPECT_EQ(screen().rowText(25), std::string(80, '#'));
  EXPECT_EQ(screen().rowText(23).substr(0, 7), "scrolls");
  writeConsoleDevice("\x1b[0;1;33;40m\x1b[2;3HY");
  EXPECT_EQ(screen().cell(2, 3), (Cell{'Y', 14, 0}));
  hideCursor();
  EXPECT_FALSE(screen().cursorVisible());
  clearTextRegion();
  EXPECT_EQ(screen().rowText(25), std::string(80, '#'));
  clearScreen();
  EXPECT_EQ(screen().rowText(25), std::string(80, ' '));
  resetConsole();
}

// The console takes the device's text and cursor moves later than they are written (the line's
// answer goes first), yet its model ends as one given each call at once, in the same order.
TEST(Console, TheModelEndsAsIfEachCallWentStraightToIt) {
  struct Op {
    enum { move, device, text, readRow } kind;
    int row = 0, column = 0;
    std::string bytes;
  };
  auto many = [] {
    std::vector<Op> ops;
    for (int i = 0; i < 3000; ++i) {
      ops.push_back({Op::move, 1 + i % 25, 1 + i % 80, ""});
      ops.push_back({Op::device, 0, 0, std::string(1, static_cast<char>('a' + i % 26))});
    }
    return ops;
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
  } cases[] = {
      {"a sequence cut at the end of a piece is dropped, not joined to the next",
       {{Op::device, 0, 0, "\x1b[2;3"}, {Op::device, 0, 0, "HX"}}},
      {"moves between pieces", {{Op::move, 5, 5, ""}, {Op::device, 0, 0, "A"}, {Op::move, 6, 6, ""},
                                {Op::device, 0, 0, "\x1b[0;1;31mB"}, {Op::move, 0, 0, ""}, {Op::device, 0, 0, "C"}}},
      {"direct text after queued moves", {{Op::device, 0, 0, "\x1b[3;3H"}, {Op::text, 0, 0, "T"},
                                          {Op::move, 9, 70, ""}, {Op::text, 0, 0, "U"}}},
      {"the cursor read between", {{Op::move, 7, 1, ""}, {Op::readRow, 0, 0, ""}, {Op::device, 0, 0, "\r\nV"}, {Op::readRow, 0, 0, ""}}},
      {"more pieces than are held back", many()},
      {"a piece longer than is held back", {{Op::move, 2, 1, ""}, {Op::device, 0, 0, std::string(20000, 'L') + "\x1b[4;4HM"}}},
  };
  for (const auto& c : cases) {
    resetConsole();
    ScreenModel direct;
    std::vector<int> rows, directRows;
    for (const Op& op : c.ops) {
      switch (op.kind) {
        case Op::move:
          setCursor(op.row, op.column);
          direct.setCursor(op.row, op.column);
          break;
        case Op::device:
          writeConsoleDevice(op.bytes);
          direct.writeDevice(op.bytes);
          break;
        case Op::text:
          writeText(op.bytes);
          direct.writeText(op.bytes);
          break;
        case Op::readRow:
          rows.push_back(cursorRow());
          directRows.push_back(direct.cursorRow());
          break;
      }
    }
    EXPECT_EQ(rows, directRows) << c.name;
    for (int r = 1; r <= kRows; ++r) {
      for (int col = 1; col <= kColumns; ++col) {
        ASSERT_EQ(screen().cell(r, col), direct.cell(r, col)) << c.name << ", row " << r << ", column " << col;
      }
    }
    EXPECT_EQ(screen().cursorRow(), direct.cursorRow()) << c.name;
    EXPECT_EQ(screen().cursorColumn(), direct.cursorColumn()) << c.name;
  }
  resetConsole();
}

// The wait wakes for line input and for a hang-up, and otherwise gives up after its bound.
TEST(Wait, WakesForTheLineAndForAHangUp) {
  vk::testing::TempDir dir;
  vk::testing::PtyPair pty;
  pty.linkAs("COM2");
  int16_t irq = 0;
  ASSERT_TRUE(openPort(2, irq, 8, 0, 9600, 0, 0).ok);
  setCarrierMode(1);

  std::thread caller([&] {
    std::this_thread::sleep_for(milliseconds(50));
    pty.send("k");
  });
  auto start = steady_clock::now();
  waitForInput(10000);
  caller.join();
  EXPECT_LT(steady_clock::now() - start, seconds(5));
  EXPECT_EQ(byteWaiting(), 1);
  EXPECT_EQ(readByte(), 'k');

  start = steady_clock::now();
  waitForInput(50);  // nothing comes: the bound ends it
  EXPECT_GE(steady_clock::now() - start, milliseconds(40));

  pty.hangUp();
  start = steady_clock::now();
  waitForInput(10000);
  EXPECT_LT(steady_clock::now() - start, seconds(5));
  EXPECT_NE(carrierLost(), 0);
  closePort();
}

// A signal wakes the wait once: what it left in the wait's own pipe is taken, and the next wait
// waits its bound again. In a child, whose signal handlers the test may change.
TEST(Wait, ASignalWakesItOnce) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    installStopSignals();
    raise(SIGWINCH);  // the sysop's terminal changed size: no stop, a wake
    auto start = steady_clock::now();
    waitForInput(5000);
    bool woke = steady_clock::now() - start < seconds(2);
    bool resized = takeResizeRequest();
    start = steady_clock::now();
    waitForInput(50);
    bool waited = steady_clock::now() - start >= milliseconds(40);
    _exit((woke ? 0 : 1) | (resized ? 0 : 2) | (waited ? 0 : 4));
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no wake, 2: no resize, 4: the next wait did not wait";
}

}  // namespace
}  // namespace vk::platform
