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
  (void)!::write(probe.terminalFd, "q", 1);
  EXPECT_EQ(probe.wait(), 0);
  EXPECT_TRUE(restored(probe));
}

TEST(Terminal, KeysComeAsCodePage437AndScanCodes) {
  TempDir dir;
  PtyChild probe = startProbe(dir);
  ASSERT_TRUE(probe.pumpUntil(drawn));
  // A typed UTF-8 block, F1, F10, the cursor keys, Home, PgDn, Del, Enter, the Linux console's
  // F2, a lone Escape, the line-control keys Ctrl-Z, Ctrl-S, Ctrl-Q and Ctrl-V, which are keys
  // here, and a plain letter.
  const char* keys[] = {"\xE2\x96\x88", "\x1bOP", "\x1b[21~", "\x1b[A", "\x1bOD", "\x1b[H",
                        "\x1b[6~",      "\x1b[3~", "\r",      "\x1b[[B", "\x1b",   "\x1a",
                        "\x13",         "\x11",   "\x16",     "x",       "q"};
  for (const char* k : keys) {
    (void)!::write(probe.terminalFd, k, strlen(k));
    probe.pump(60);
  }
  EXPECT_EQ(probe.wait(), 0);
  EXPECT_EQ(readFile(dir.at("keys.txt")),
            "DB\n00 3B\n00 44\n00 48\n00 4B\n00 47\n00 51\n00 53\n0D\n00 3C\n1B\n1A\n13\n11\n16\n"
            "78\n71\n");
}

// Keys typed faster than the door takes them (a key held down, a paste) wait their turn: none is
// lost.
TEST(Terminal, ABurstOfKeysLosesNone) {
  TempDir dir;
  PtyChild probe = startProbe(dir);
  ASSERT_TRUE(probe.pumpUntil(drawn));
  std::string burst = std::string(200, 'x') + "q";
  ASSERT_EQ(::write(probe.terminalFd, burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
  EXPECT_EQ(probe.wait(), 0);
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += "78\n";
  EXPECT_EQ(readFile(dir.at("keys.txt")), expected + "71\n");
}

// Neither the sysop's keys nor the job-control signals stop the door: a caller online would be
// frozen. Ctrl-\ ends it the orderly way, as SIGTERM does.
TEST(Terminal, NothingStopsItAndCtrlBackslashEndsItCleanly) {
  TempDir dir;
  PtyChild probe = startProbe(dir);
  ASSERT_TRUE(probe.pumpUntil(drawn));
  (void)!::write(probe.terminalFd, "\x1a", 1);  // Ctrl-Z
  probe.pump(50);
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) kill(probe.pid, sig);
  probe.pump(100);
  std::string state = readFile("/proc/" + std::to_string(probe.pid) + "/stat");
  EXPECT_EQ(state.substr(state.rfind(')') + 2, 1), "S") << state;  // waiting, not stopped
  (void)!::write(probe.terminalFd, "\x13k\x11", 3);  // Ctrl-S does not hold the door's output back
  ASSERT_TRUE(probe.pumpUntil([](const std::string& o) { return o.find('k') != std::string::npos; }, 1000));
  (void)!::write(probe.terminalFd, "\x1c", 1);  // Ctrl-\ .
  EXPECT_EQ(probe.wait(), 0);
  EXPECT_TRUE(restored(probe));
  EXPECT_EQ(readFile(dir.at("keys.txt")), "1A\n13\n6B\n11\n");
}

TEST(Terminal, StopSignalsEndCleanlyWithStatusZero) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    TempDir dir;
    PtyChild probe = startProbe(dir);
    ASSERT_TRUE(probe.pumpUntil(drawn));
    kill(probe.pid, sig);
    EXPECT_EQ(probe.wait(), 0) << sig;
    EXPECT_TRUE(restored(probe)) << sig;
  }
}

// The probe's screen on terminals of other shapes: the status row always on the last row, a
// notice where the terminal is too small, and the whole last screen left above the prompt when
// the probe ends, on the terminal's normal screen, the status line just above the prompt.
TEST(Terminal, ShapesWhileRunningAndAfterTheEnd) {
  struct Case {
    int rows, columns;
    int statusRow;      // the terminal row that shows the status line while the probe runs
    bool notice;        // the last row tells that the door wants 80 x 25
  } cases[] = {{25, 80, 25, false}, {24, 80, 24, false}, {30, 100, 25, false},
               {20, 60, 0, true},   {10, 40, 0, true}};
  for (const auto& c : cases) {
    TempDir dir;
    PtyChild probe = startProbe(dir, c.rows, c.columns);
    ASSERT_TRUE(probe.pumpUntil([](const std::string& o) { return o.find("NOT") != std::string::npos; }))
        << c.rows;
    probe.pump(50);
    VtScreen running(c.rows, c.columns);
    running.feed(probe.output);
    EXPECT_EQ(running.cell(1, 1).glyph, U'\u263B') << c.rows;
    if (c.statusRow) {
      EXPECT_EQ(running.rowText(c.statusRow).substr(0, 9), "Mr. SysOp") << c.rows;
      EXPECT_EQ(running.cell(12, 32).glyph, U'\u256C') << c.rows;
    }
    EXPECT_EQ(running.rowText(c.rows).rfind("vkarena wants a terminal of 80 x 25", 0) == 0, c.notice)
        << c.rows << ": " << running.rowText(c.rows);

    (void)!::write(probe.terminalFd, "q", 1);
    EXPECT_EQ(probe.wait(), 0);
    VtScreen after(c.rows, c.columns);
    after.feed(probe.output);
    EXPECT_EQ(after.cursorColumn(), 1) << c.rows;
    EXPECT_EQ(after.lineFromStart(1)[0].glyph, U'\u263B') << c.rows;              // model row 1
    EXPECT_EQ(after.lineAboveCursorText(1).substr(0, 9), "Mr. SysOp") << c.rows;  // the status line
    if (c.columns >= 32) {
      EXPECT_EQ(after.lineFromStart(12)[31].glyph, U'\u256C') << c.rows;
    }
    EXPECT_EQ(after.lineAboveCursor(1)[0].fg, 11) << c.rows;  // still yellow on blue
    EXPECT_EQ(after.lineAboveCursor(1)[0].bg, 4) << c.rows;
  }
}

// A new size is drawn at once, the status row moved to the new last row.
TEST(Terminal, AResizeRepaintsAtOnce) {
  TempDir dir;
  PtyChild probe = startProbe(dir);
  ASSERT_TRUE(probe.pumpUntil(drawn));
  probe.pump(50);
  VtScreen vt(25, 80);
  vt.feed(probe.output);
  size_t seen = probe.output.size();
  struct Size {
    int rows, columns, statusRow;
  } sizes[] = {{24, 80, 24}, {30, 100, 25}, {25, 80, 25}};
  for (const auto& size : sizes) {
    probe.resize(size.rows, size.columns);
    vt.resize(size.rows, size.columns);
    bool shown = probe.pumpUntil(
        [&](const std::string& o) {
          vt.feed(std::string_view(o).substr(seen));
          seen = o.size();
          return vt.rowText(size.statusRow).rfind("Mr. SysOp", 0) == 0 &&
                 vt.cell(12, 32).glyph == U'\u256C' && vt.cell(1, 1).glyph == U'\u263B';
        },
        1000);
    EXPECT_TRUE(shown) << size.rows << "x" << size.columns;
  }
  (void)!::write(probe.terminalFd, "q", 1);
  EXPECT_EQ(probe.wait(), 0);
}

// A terminal that cannot place the cursor: one line on standard error, and no screen drawn.
TEST(Terminal, ATerminalThatCannotShowTheScreenIsNamed) {
  struct Case {
    const char* type;
    const char* said;
  } cases[] = {
      {"dumb", "vkarena: the terminal (TERM=dumb) cannot place the cursor; the local screen is off\r\n"},
      {"no-such-terminal",
       "vkarena: the terminal's type (TERM=no-such-terminal) is unknown to this system; the local screen is off\r\n"},
  };
  for (const auto& c : cases) {
    const char* type = c.type;
    TempDir dir;
    vk::testing::SpawnLimits limits;
    limits.term = type;
    PtyChild probe = vk::testing::spawnOnPty({VK_CONSOLE_PROBE}, dir.path(), 25, 80, "", limits);
    ASSERT_TRUE(probe.pumpUntil([](const std::string& o) { return o.find('\n') != std::string::npos; }));
    EXPECT_EQ(probe.output, c.said);
    kill(probe.pid, SIGTERM);
    EXPECT_EQ(probe.wait(), 0);
    EXPECT_EQ(probe.output.find('\x1b'), std::string::npos) << type;
  }
}

}  // namespace
}  // namespace vk::platform
