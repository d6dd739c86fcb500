// The door binary as a BBS starts it with each kind of drop file: the caller on a
// pseudo-terminal linked as COM2, the sysop's screen on a second one, read through an independent
// terminal emulator.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>
#include <vector>

#include "support/drop_files.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "support/vt_screen.h"

namespace {

using vk::testing::joinLines;
using vk::testing::readFile;
using vk::testing::writeFile;

const char* const kScreens[] = {"vkarena1.ans", "vkarena2.ans", "ulose.ans", "uwon.ans"};

void prepareNode(const vk::testing::TempDir& dir) {
  for (const char* name : kScreens) {
    writeFile(dir.at(name), readFile(std::string(VK_SCREENS_DIR) + "/" + name));
  }
  writeFile(dir.at("node.dat"), readFile(std::string(VK_SAMPLE_DIR) + "/node.dat"));
  writeFile(dir.at("node3.def"), readFile(std::string(VK_SAMPLE_DIR) + "/node3.def"));
}

std::string utf8Row(const std::string& cp437) {
  // The status row's one non-ASCII glyph is the separator.
  std::string out;
  for (char c : cp437) out += c == '\xB3' ? std::string("\xE2\x94\x82") : std::string(1, c);
  return out;
}

struct Case {
  const char* name;
  const char* fileName;
  std::string contents;
  const char* argument;
  bool modem;
  speed_t speed;
  bool flowControl;
  std::string statusRow;
};

std::vector<Case> cases() {
  const std::string sep = " \xB3 ";
  auto row = [](std::string info, const std::string& title = "VORTEX KEEP ARENA!!!") {
    return info + std::string(80 - info.size() - title.size(), ' ') + title;
  };
  std::vector<std::string> localDoor = vk::testing::doorSysLines();
  localDoor[0] = "COM0:";
  localDoor[1] = "0";
  std::vector<std::string> slowChain = vk::testing::chainTxtLines();
  slowChain[19] = "2400";
  slowChain[30] = "2400";
  std::vector<std::string> localDorinfo = vk::testing::dorinfoLines();
  localDorinfo[3] = "COM0";
  localDorinfo[4] = "0 BAUD,N,8,1";
  return {
      {"DOOR.SYS at 38400 through 115200", "DOOR.SYS", joinLines(vk::testing::doorSysLines()),
       "DOOR.SYS", true, B115200, true,
       row("Vera Castellan" + sep + "38400 Baud" + sep + "45 Min." + sep)},
      {"door.sys in lower case, LF line ends", "door.sys",
       joinLines(vk::testing::doorSysLines(), "\n"), "c:\\bbs\\node3\\door.sys", true, B115200,
       true, row("Vera Castellan" + sep + "38400 Baud" + sep + "45 Min." + sep)},
      {"CHAIN.TXT at 2400", "CHAIN.TXT", joinLines(slowChain), "CHAIN.TXT", true, B2400, false,
       row("NIGHTJAR" + sep + "2400 Baud" + sep + "45 Min." + sep)},
      {"DORINFO1.DEF at 38400", "DORINFO1.DEF", joinLines(vk::testing::dorinfoLines()),
       "DORINFO1.DEF", true, B38400, false,
       row("VERA CASTELLAN" + sep + "38400 Baud" + sep + "45 Min." + sep)},
      {"DOOR.SYS for a caller at the console", "DOOR.SYS", joinLines(localDoor), "DOOR.SYS",
       false, 0, false, row("Vera Castellan" + sep + "(LOCAL)" + sep + "45 Min." + sep)},
      {"DORINFO1.DEF for a caller at the console", "DORINFO1.DEF", joinLines(localDorinfo),
       "DORINFO1.DEF", false, 0, false,
       row("VERA CASTELLAN" + sep + "(LOCAL)" + sep + "45 Min." + sep)},
  };
}

TEST(DropFileEndToEnd, StatusRowAndLineForEachKind) {
  for (const Case& c : cases()) {
    vk::testing::TempDir dir;
    prepareNode(dir);
    writeFile(dir.at(c.fileName), c.contents);
    vk::testing::PtyPair line;
    line.linkAs(dir.at("COM2"));
    termios before{};
    tcgetattr(line.lineSideFd(), &before);

    auto door = vk::testing::spawnOnPty({VK_DOOR_BINARY, c.argument}, dir.path(), 25, 80);
    std::string banner = "\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0";
    if (c.modem) {
      // The caller sees the first screen, then the pause prompt.
      std::string got;
      for (int i = 0; i < 100 && got.find(banner) == std::string::npos; ++i) {
        got += line.receive(50);
        door.pump(0);
      }
      ASSERT_NE(got.find(banner), std::string::npos) << c.name;
      EXPECT_NE(got.find("THE KEYS"), std::string::npos) << c.name;
      termios t{};
      tcgetattr(line.lineSideFd(), &t);
      EXPECT_EQ(cfgetospeed(&t), c.speed) << c.name;
      EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.flowControl) << c.name;
      EXPECT_EQ((t.c_iflag & IXON) != 0, c.flowControl) << c.name;
    }
    std::string statusUtf8 = utf8Row(c.statusRow);
    vk::testing::VtScreen vt(25, 80);
    ASSERT_TRUE(door.pumpUntil([&](const std::string& out) {
      vk::testing::VtScreen probe(25, 80);
      probe.feed(out);
      return probe.rowText(25) == statusUtf8;
    })) << c.name;
    vt.feed(door.output);
    EXPECT_EQ(vt.rowText(25), statusUtf8) << c.name;
    for (int col = 1; col <= 80; ++col) {
      auto cell = vt.cell(25, col);
      ASSERT_EQ(cell.fg, 11) << c.name << " column " << col;  // PC yellow: bright yellow
      ASSERT_EQ(cell.bg, 4) << c.name << " column " << col;   // PC blue: ANSI blue
    }
    if (!c.modem) {
      EXPECT_EQ(line.receive(100), "") << c.name;  // no port was opened
      termios t{};
      tcgetattr(line.lineSideFd(), &t);
      EXPECT_EQ(t.c_lflag, before.c_lflag) << c.name;
      kill(door.pid, SIGTERM);
    } else {
      line.hangUp();
    }
    EXPECT_EQ(door.wait(), 0) << c.name;
  }
}

}  // namespace
