// The console on a real terminal: a small program draws through it on a pseudo-terminal, and an
// independent terminal emulator reads the result.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"
#include "support/vt_screen.h"

namespace vk::platform {
namespace {

using vk::testing::PtyChild;
using vk::testing::readFile;
using vk::testing::spawnOnPty;
using vk::testing::TempDir;
using vk::testing::VtScreen;

bool drawn(const std::string& out) { return out.find("ARENA") != std::string::npos; }

PtyChild startProbe(const TempDir& dir, int rows = 25, int columns = 80) {
  return spawnOnPty({VK_CONSOLE_PROBE}, dir.path(), rows, columns);
}

// Restored means: the terminal's modes as they were, and the cursor shown again.
bool restored(const PtyChild& probe) {
  const std::string& out = probe.output;
  size_t shown = out.rfind("\x1b[?25h");
  return probe.modesRestored() && shown != std::string::npos &&
         (out.rfind("\x1b[?25l") == std::string::npos || out.rfind("\x1b[?25l") < shown);
}

TEST(Terminal, CellsShowTheirGlyphsAndColours) {
  TempDir dir;
  PtyChild probe = startProbe(dir);
  ASSERT_TRUE(probe.pumpUntil(drawn)) << probe.output;
  VtScreen vt(25, 80);
  vt.feed(probe.output);

  struct Case {
    int row, col;
    char32_t glyph;
    int fg, bg;
    bool blink;
  } cases[] = {
      {1, 1, U'\u263B', 13, 0, false},  // the caller's figure, light magenta
      {1, 2, U'N', 12, 0, true},        // blinking light red
      {12, 32, U'\u256C', 2, 0, false}, // drawn through the console device
      {12, 33, U'\u2591', 9, 0, false}, // ANSI red made bright is the PC's light red, 12...
      {25, 1, U'M', 11, 4, false},      // the status row: yellow on blue
      {25, 11, U'\u2502', 11, 4, false},
      {25, 80, U'!', 11, 4, false},     // the terminal's very last cell
  };
  for (const auto& c : cases) {
    auto cell = vt.cell(c.row, c.col);
    EXPECT_EQ(cell.glyph, c.glyph) << c.row << "," << c.col;
    EXPECT_EQ(cell.blink, c.blink) << c.row << "," << c.col;
    if (c.row == 12 && c.col == 33) {
      // ...which curses shows as palette colour 9 (bright red): PC and ANSI orders differ.
      EXPECT_EQ(cell.fg, 9);
      continue;
    }
    // Palette indices are ANSI's: PC yellow 14 is bright yellow 11, PC blue 1 is ANSI blue 4,
    // PC light magenta 13 is bright magenta 13, PC light red 12 is bright red 9, PC green 2 is 2.
    int ansiFg = c.fg == 12 ? 9 : c.fg;
    EXPECT_EQ(cell.fg, ansiFg) << c.row << "," << c.col;
    EXPECT_EQ(cell.bg, c.bg) << c.row << "," << c.col;
  }
  EXPECT_EQ(vt.rowText(25).substr(0, 9), "Mr. SysOp");
  probe.pump();
  ::write(probe.terminalFd, "q", 1);
  EXPECT_EQ(probe.wait(), 0);
  EXPECT_TRUE(restored(probe));
}

TEST(Terminal, KeysComeAsCodePage437AndScanCodes) {
  TempDir dir;
  PtyChild probe = startProbe(dir);
  ASSERT_TRUE(probe.pumpUntil(drawn));
  // A typed UTF-8 block, F1, the cursor keys, Home, PgDn, Del, Enter, and a plain letter.
  const char* keys[] = {"\xE2\x96\x88", "\x1bOP", "\x1b[21~", "\x1b[A", "\x1bOD", "\x1b[H",
                        "\x1b[6~",      "\x1b[3~", "\r",      "x",     "q"};
  for (const char* k : keys) {
    ::write(probe.terminalFd, k, strlen(k));
    probe.pump(60);
  }
  EXPECT_EQ(probe.wait(), 0);
  EXPECT_EQ(readFile(dir.at("keys.txt")),
            "DB\n00 3B\n00 44\n00 48\n00 4B\n00 47\n00 51\n00 53\n0D\n78\n71\n");
}

TEST(Terminal, StopSignalsEndCleanlyWithStatusZero) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    TempDir dir;
    PtyChild probe = startProbe(dir);
    ASSERT_TRUE(probe.pumpUntil(drawn));
    kill(probe.pid, sig);
    EXPECT_EQ(probe.wait(), 0) << sig;
    EXPECT_TRUE(restored(probe)) << sig;
  }
}

TEST(Terminal, SmallTerminalShowsWhatFits) {
  TempDir dir;
  PtyChild probe = startProbe(dir, 10, 40);
  ASSERT_TRUE(probe.pumpUntil([](const std::string& o) { return o.find("NOT") != std::string::npos; }));
  VtScreen vt(10, 40);
  vt.feed(probe.output);
  EXPECT_EQ(vt.cell(1, 1).glyph, U'\u263B');
  ::write(probe.terminalFd, "q", 1);
  EXPECT_EQ(probe.wait(), 0);
}

}  // namespace
}  // namespace vk::platform
