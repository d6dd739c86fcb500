// Boards as they run today: one installation for every node, the drop file in the BBS's own
// directory for the node, the door started somewhere else again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/cp437.h"
#include "support/door_harness.h"
#include "support/drop_files.h"

namespace {

using vk::testing::DoorNode;
using vk::testing::playToAWin;
using vk::testing::winTheFight;
using vk::testing::Drop;
using vk::testing::readFile;
using vk::testing::TempDir;
using vk::testing::Via;
using vk::testing::writeFile;

// `vkarena --dir NODE --stdio /sbbs/node3/DOOR.SYS`: the node's files in NODE, the drop file
// where the BBS wrote it (in whatever case), the door started in a third directory.
TEST(NodesEndToEnd, OneInstallationForEveryNode) {
  struct Case {
    const char* name;
    bool absolute;  // the drop file's path absolute, else relative to where the door starts
  } cases[] = {{"an absolute path", true}, {"a path relative to where the door starts", false}};
  for (const auto& c : cases) {
    DoorNode node(Drop::doorSys, 10);
    TempDir bbs(false);
    ASSERT_EQ(mkdir(bbs.at("node3").c_str(), 0755), 0);
    writeFile(bbs.at("node3/door.sys"), readFile(node.dir.at("DOOR.SYS")));
    unlink(node.dir.at("DOOR.SYS").c_str());
    node.via = Via::stdioPty;
    node.startedIn = bbs.path();
    node.dropFileArgument = c.absolute ? bbs.at("node3/DOOR.SYS") : "node3/DOOR.SYS";
    node.arguments = {"--dir", node.dir.path()};
    node.start();
    ASSERT_TRUE(playToAWin(node)) << c.name;
    EXPECT_EQ(node.record(), vk::testing::sampleRecord(10, 4000)) << c.name;
    // Nothing of the node's went where the door was started, and the drop file stays.
    EXPECT_FALSE(vk::testing::pathExists(bbs.at("DEBUG.MUL"))) << c.name;
    EXPECT_FALSE(vk::testing::pathExists(bbs.at("node3.def"))) << c.name;
    EXPECT_TRUE(vk::testing::pathExists(bbs.at("node3/door.sys"))) << c.name;
  }
}

// The drop file missing from the BBS's directory: named with its path, and logged in the node's
// directory; a node's directory that cannot be entered: the reason, status 0.
TEST(NodesEndToEnd, WhatIsMissingIsNamedWithItsPlace) {
  DoorNode node(Drop::doorSys, 10);
  TempDir bbs(false);
  node.startedIn = bbs.path();
  node.dropFileArgument = bbs.at("node3/DOOR.SYS");
  node.arguments = {"--dir", node.dir.path()};
  node.start();
  EXPECT_EQ(node.door.wait(3000), 0);
  EXPECT_EQ(node.sysopLastWord(), "vkarena: " + bbs.path() + "/node3/DOOR.SYS not found");
  EXPECT_EQ(readFile(node.dir.at("DEBUG.MUL")).rfind("DOOR.SYS not found Error! Date >", 0), 0u);
  EXPECT_FALSE(vk::testing::pathExists(bbs.at("DEBUG.MUL")));

  DoorNode lost(Drop::doorSys, 10);
  lost.arguments = {"--dir", lost.dir.at("no-such-node")};
  lost.start();
  EXPECT_EQ(lost.door.wait(3000), 0);
  EXPECT_EQ(lost.door.output, "vkarena: the node's directory " + lost.dir.at("no-such-node") +
                                  " cannot be entered (No such file or directory)\r\n");
  EXPECT_EQ(lost.line.receive(50), "");
}

// A drop file that says the caller sits at the console (a speed of 0) while the BBS hands the
// door a line of another kind: the caller is on that line, and plays there.
TEST(NodesEndToEnd, AZeroSpeedNeverTurnsALineIntoALocalGame) {
  struct Case {
    const char* name;
    Drop drop;
    const char* file;
    std::vector<std::string> lines;
    size_t zeroLine;  // counted from 0
    const char* zero;
    Via via;
  } cases[] = {
      {"DOOR.SYS on standard input and output", Drop::doorSys, "DOOR.SYS", vk::testing::doorSysLines(), 1, "0",
       Via::stdioPty},
      {"CHAIN.TXT of 30 lines on a connection", Drop::chainTxt, "CHAIN.TXT",
       [] {
         auto l = vk::testing::chainTxtLines();
         l.resize(30);
         return l;
       }(),
       19, "0", Via::connect},
      {"DORINFO1.DEF on standard input and output", Drop::dorinfo, "DORINFO1.DEF", vk::testing::dorinfoLines(), 4,
       "0 BAUD,N,8,1", Via::stdioPty},
      {"DOOR32.SYS of comm type 0 on a TCP connection", Drop::door32, "DOOR32.SYS", vk::testing::door32Lines(), 0,
       "0", Via::stdioTcp},
  };
  for (const auto& c : cases) {
    DoorNode node(c.drop, 10);
    auto lines = c.lines;
    lines[c.zeroLine] = c.zero;
    writeFile(node.dir.at(c.file), vk::testing::joinLines(lines, "\n"));  // as written for native doors
    node.via = c.via;
    node.start();
    EXPECT_TRUE(node.waitFor("Press A Key")) << c.name;
    node.line.hangUp();
    EXPECT_EQ(node.door.wait(3000), 0) << c.name;
    EXPECT_EQ(node.record(), node.recordBefore) << c.name;
  }
}

// True when all of `bytes` is UTF-8 (after telnet's request for character mode).
bool allUtf8(std::string bytes) {
  const std::string ask = "\xFF\xFB\x01\xFF\xFB\x03";
  if (bytes.rfind(ask, 0) == 0) bytes.erase(0, ask.size());
  for (size_t at = 0; at < bytes.size();) {
    char32_t glyph;
    size_t used = vk::common::decodeUtf8(std::string_view(bytes).substr(at), true, glyph);
    if (used == 0 || glyph == vk::common::kNoGlyph) return false;
    at += used;
  }
  return true;
}

// A caller whose terminal speaks UTF-8: everything arrives as UTF-8, the figure as a smiling face,
// and what the caller types in UTF-8 comes through as keys.
TEST(NodesEndToEnd, ACallerOnAUtf8Terminal) {
  DoorNode node(Drop::door32, 10);
  node.via = Via::door32Socket;
  node.arguments = {"--utf8"};
  node.start();
  // The banner of the pause prompt arrives as UTF-8; "é", typed as UTF-8, answers it.
  ASSERT_TRUE(node.waitFor("\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88 Press A Key"));
  node.press("\xC3\xA9");
  ASSERT_TRUE(node.waitFor("\x1b[0;37m flee") && node.waitFor("\x1b[17;61H"));
  EXPECT_TRUE(node.pass("\xE2\x98\xBA"));  // the face of byte 1: a key like any other
  EXPECT_TRUE(node.pass('4'));
  EXPECT_TRUE(node.pass("\x1b[D"));       // an arrow
  node.line.hangUp();
  EXPECT_EQ(node.door.wait(3000), 0);
  EXPECT_TRUE(allUtf8(node.received));
  EXPECT_NE(node.received.find("\xE2\x98\xBB"), std::string::npos);  // the caller's figure
  EXPECT_NE(node.received.find("\xE2\x96\x88"), std::string::npos);  // a full block of the screens
  EXPECT_EQ(node.received.find('\x02'), std::string::npos);
  EXPECT_NE(node.received.find("\x1b["), std::string::npos);  // ANSI stays ANSI

  // The same door without --utf8 sends code page 437 as it is.
  DoorNode cp437(Drop::door32, 10);
  cp437.via = Via::door32Socket;
  cp437.start();
  ASSERT_TRUE(cp437.enterArena());
  cp437.line.hangUp();
  EXPECT_EQ(cp437.door.wait(3000), 0);
  EXPECT_FALSE(allUtf8(cp437.received));
  EXPECT_NE(cp437.received.find('\x02'), std::string::npos);
}

// A sysop's limits on a visit: the time the drop file gives, or a while without a key. The caller
// is told, the debug log has it, the record stays as it was.
TEST(NodesEndToEnd, TimeInTheArenaRunsOut) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string secondsLeft;  // DOOR.SYS line 18
    std::string logged;
  } cases[] = {
      {"the drop file's time", {"--time-limit"}, "1", "the caller's time ran out after 1 second  "},
      {"a caller who presses nothing", {"--idle", "0.02"}, "2712", "the caller pressed nothing for 1 second  "},
  };
  for (const auto& c : cases) {
    DoorNode node(Drop::doorSys, 10);
    auto lines = vk::testing::doorSysLines();
    lines[17] = c.secondsLeft;
    writeFile(node.dir.at("DOOR.SYS"), vk::testing::joinLines(lines));
    node.arguments = c.args;
    node.start();
    EXPECT_TRUE(node.waitFor("Your time in the arena is up.\r\n", 5000)) << c.name;
    EXPECT_EQ(node.door.wait(3000), 0) << c.name;
    EXPECT_EQ(node.record(), node.recordBefore) << c.name;
    std::string log = readFile(node.dir.at("DEBUG.MUL"));
    EXPECT_EQ(log.rfind(c.logged + "VORTEX KEEP ARENA!!! Date >", 0), 0u) << c.name << ": " << log;
  }
  // Without the options the time is shown, never counted down: a second's allowance plays on.
  DoorNode node(Drop::doorSys, 10);
  auto lines = vk::testing::doorSysLines();
  lines[17] = "1";
  writeFile(node.dir.at("DOOR.SYS"), vk::testing::joinLines(lines));
  node.start();
  ASSERT_TRUE(node.waitFor("Press A Key"));
  usleep(1500000);
  node.press(" ");
  EXPECT_TRUE(node.waitFor("\x1b[0;37m flee"));
  node.line.hangUp();
  EXPECT_EQ(node.door.wait(3000), 0);
}

// One character on two nodes at once: both doors' rewards reach the record, and what the parent
// game wrote while the duels ran stays.
TEST(NodesEndToEnd, TwoDoorsOnOneRecordLoseNothing) {
  TempDir game(false);
  std::string shared = game.at("node3.def");
  writeFile(shared, vk::testing::sampleRecord(10, 3000));
  DoorNode first(Drop::doorSys, 10), second(Drop::doorSys, 10);
  for (DoorNode* n : {&first, &second}) writeFile(n->dir.at("node.dat"), shared + "\r\n");
  first.start();
  ASSERT_TRUE(first.enterArena());
  second.start();
  ASSERT_TRUE(playToAWin(second));
  EXPECT_EQ(readFile(shared), vk::testing::sampleRecord(10, 4000));
  // The parent game renames the character while the first duel runs.
  std::string renamed = readFile(shared);
  renamed.replace(0, renamed.find('\r'), "Renamed by the parent game");
  writeFile(shared, renamed);
  ASSERT_TRUE(winTheFight(first));
  std::string expected = vk::testing::sampleRecord(10, 5000);
  expected.replace(0, expected.find('\r'), "Renamed by the parent game");
  EXPECT_EQ(readFile(shared), expected);
}

}  // namespace
