// Whole games through the real door binary: a scripted caller over the modem line with each kind
// of drop file, and the sysop at the console in local mode.
#include <gtest/gtest.h>

#include <string>

#include "support/door_harness.h"

namespace {

using vk::testing::Drop;
using vk::testing::DoorNode;
using vk::testing::sampleRecord;

// The record as the door writes it back: what it read, with the new reward total.
std::string afterGame(int hitPoints, long rewardBefore, long added) {
  return sampleRecord(hitPoints, rewardBefore + added);
}

struct Kind {
  const char* name;
  Drop drop;
  const char* statusStart;  // the status row's first characters on the sysop's screen
};

const Kind kKinds[] = {
    {"DOOR.SYS", Drop::doorSys, "Vera Castellan \xE2\x94\x82 38400 Baud"},
    {"CHAIN.TXT", Drop::chainTxt, "NIGHTJAR \xE2\x94\x82 38400 Baud"},
    {"DORINFO1.DEF", Drop::dorinfo, "VERA CASTELLAN \xE2\x94\x82 38400 Baud"},
};

TEST(DuelEndToEnd, AWinOverTheModemLine) {
  for (const Kind& k : kKinds) {
    DoorNode node(k.drop, 10);
    node.start();
    ASSERT_TRUE(node.enterArena()) << k.name;

    // The first pass: the caller's figure where the fight starts, the opponent at its corner.
    ASSERT_TRUE(node.pass('x')) << k.name;
    auto caller = node.callerScreen();
    EXPECT_EQ(caller->cell(17, 61).glyph, U'\u263B') << k.name;
    EXPECT_EQ(caller->cell(17, 61).fg, 5) << k.name;  // magenta made bright: light magenta
    EXPECT_TRUE(caller->cell(17, 61).bold) << k.name;
    EXPECT_EQ(caller->cell(12, 32).glyph, U'\u256C') << k.name;
    EXPECT_EQ(caller->cell(12, 32).fg, 2) << k.name;  // green
    EXPECT_EQ(caller->rowText(22).substr(29, 3), " 10") << k.name;
    EXPECT_EQ(caller->rowText(22).substr(49, 3), " 20") << k.name;
    auto sysop = node.sysopScreen();
    EXPECT_EQ(sysop->cell(17, 61).glyph, U'\u263B') << k.name;
    EXPECT_EQ(sysop->cell(12, 32).glyph, U'\u256C') << k.name;
    EXPECT_EQ(sysop->rowText(25).rfind(k.statusStart, 0), 0u) << sysop->rowText(25);

    // Walk towards the opponent, then strike until it falls.
    bool on = true;
    for (int i = 0; i < 12 && on; ++i) on = node.pass('4');
    for (int i = 0; i < 120 && on; ++i) on = node.pass('a');
    ASSERT_FALSE(on) << k.name << ": the fight did not end";
    ASSERT_TRUE(node.waitFor("1000 points of glory")) << k.name;
    EXPECT_NE(node.callerScreen()->rowText(13).find("1000 points of glory"), std::string::npos);
    EXPECT_EQ(node.finish(), 0) << k.name;
    EXPECT_EQ(node.record(), afterGame(10, 3000, 1000)) << k.name;
  }
}

TEST(DuelEndToEnd, ALossOverTheModemLine) {
  DoorNode node(Drop::doorSys, 4);  // the caller's blow is 0: the opponent wins
  node.start();
  ASSERT_TRUE(node.enterArena());
  bool on = true;
  for (int i = 0; i < 400 && on; ++i) on = node.pass('a');
  ASSERT_FALSE(on);
  ASSERT_TRUE(node.waitFor("dragged from the pit"));
  EXPECT_EQ(node.finish(), 0);
  EXPECT_EQ(node.record(), afterGame(4, 3000, 0));
}

TEST(DuelEndToEnd, QuitWithQ) {
  DoorNode node(Drop::chainTxt, 100);
  node.start();
  ASSERT_TRUE(node.enterArena());
  ASSERT_TRUE(node.pass('6'));
  node.press("q");
  EXPECT_EQ(node.door.wait(5000), 0);
  EXPECT_EQ(node.record(), node.recordBefore);  // written back as it was read
  EXPECT_EQ(node.finalSysopRow(25), std::string(80, ' '));  // the status line cleared at the end
}

TEST(DuelEndToEnd, LocalModeAtTheSysopsKeyboard) {
  DoorNode node(Drop::local, 10);
  node.start();
  ASSERT_TRUE(node.enterArena());
  ASSERT_TRUE(node.pass('x'));
  auto sysop = node.sysopScreen();
  EXPECT_EQ(sysop->cell(17, 61).glyph, U'\u263B');
  EXPECT_EQ(sysop->cell(12, 32).glyph, U'\u256C');
  EXPECT_EQ(sysop->rowText(25).rfind("Mr. SysOp \xE2\x94\x82 (LOCAL) \xE2\x94\x82 60 Min.", 0), 0u)
      << sysop->rowText(25);
  bool on = true;
  for (int i = 0; i < 12 && on; ++i) on = node.pass('4');
  for (int i = 0; i < 120 && on; ++i) on = node.pass('a');
  ASSERT_FALSE(on);
  EXPECT_EQ(node.finish(), 0);
  EXPECT_EQ(node.record(), afterGame(10, 3000, 1000));
  EXPECT_EQ(node.line.receive(50), "");  // nothing went to the line
}

}  // namespace

namespace {

// The arrow keys move on both keyboards, and the hit points read true after a strike, through
// the real binary over the line and at the console.
TEST(DuelEndToEnd, ArrowKeysAndTrueHitPoints) {
  for (Drop drop : {Drop::doorSys, Drop::local}) {
    const char* name = drop == Drop::local ? "at the console" : "over the line";
    DoorNode node(drop, 100);
    node.start();
    ASSERT_TRUE(node.enterArena()) << name;
    // Left, then up, in both forms terminals send them.
    for (const char* arrow : {"\x1b[D", "\x1bOD", "\x1b[A", "\x1bOA"}) {
      ASSERT_TRUE(node.pass(std::string(arrow))) << name;
    }
    auto screen = drop == Drop::local ? node.sysopScreen() : node.callerScreen();
    EXPECT_EQ(screen->cell(15, 59).glyph, U'\u263B') << name << ": two left and two up from 17,61";
    // The caller waits; the opponent walks over and strikes for 25: " 75" after " 100".
    bool on = true;
    for (int i = 0; i < 70 && on; ++i) {
      on = node.pass('x');
      auto now = drop == Drop::local ? node.sysopScreen() : node.callerScreen();
      if (now->rowText(22).substr(29, 3) == " 75") break;
    }
    screen = drop == Drop::local ? node.sysopScreen() : node.callerScreen();
    EXPECT_EQ(screen->rowText(22).substr(29, 4), " 75 ") << name;
    node.press("q");
    EXPECT_EQ(node.door.wait(3000), 0) << name;
  }
}

}  // namespace
