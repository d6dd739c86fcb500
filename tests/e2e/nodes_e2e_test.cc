// Boards as they run today: one installation for every node, the drop file in the BBS's own
// directory for the node, the door started somewhere else again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/door_harness.h"
#include "support/drop_files.h"

namespace {

using vk::testing::DoorNode;
using vk::testing::Drop;
using vk::testing::readFile;
using vk::testing::TempDir;
using vk::testing::Via;
using vk::testing::writeFile;

bool playToAWin(DoorNode& node) {
  if (!node.enterArena()) return false;
  bool on = node.pass('x');
  for (int i = 0; i < 12 && on; ++i) on = node.pass('4');
  for (int i = 0; i < 150 && on; ++i) on = node.pass('a');
  if (on || !node.waitFor("1000 points of glory")) return false;
  return node.finish() == 0;
}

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

}  // namespace
