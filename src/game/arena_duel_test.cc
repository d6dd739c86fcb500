#include "game/arena_duel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>
#include <string>

#include "caller/door_info.h"
#include "common/failure.h"
#include "platform/console/console_testing.h"
#include "platform/line/line.h"
#include "screen/ansi_render_testing.h"
#include "screen/colour_output.h"
#include "support/local_door.h"
#include "support/memory_line.h"
#include "support/temp_dir.h"

namespace vk::game {
namespace {

using caller::doorInfo;
using platform::Cell;
using platform::screen;
using vk::testing::readFile;
using vk::testing::writeFile;

std::string recordText(int16_t hitPoints, int32_t reward) {
  std::string s = "Nightjar\r\n 125400 \r\nSellsword\r\n 7 \r\n 14 \r\n";
  s += " " + std::to_string(hitPoints) + " \r\n 12 \r\n 9 \r\n 5400 \r\n";
  s += " " + std::to_string(reward) + " \r\n";
  s += " 18250 \r\n 3 \r\n 2 \r\n 1 \r\n 0 \r\nVoss, Aldric\r\n 5 \r\nLongsword\r\n 8 \r\n"
       "Chainmail\r\n\r\nNorth Tower\r\n-2 \r\n 99 \r\nBorn under the red moon\r\n";
  return s;
}

void prepareGame(int16_t hitPoints, int32_t reward = 3000) {
  for (const char* name : {"vkarena1.ans", "vkarena2.ans", "ulose.ans", "uwon.ans"}) {
    writeFile(name, readFile(std::string(VK_SCREENS_DIR) + "/" + name));
  }
  writeFile("node.dat", "node3.def\r\n");
  writeFile("node3.def", recordText(hitPoints, reward));
  screen::resetAnsiScreenState();
}

bool screenShows(std::string_view text) {
  for (int r = 1; r <= 25; ++r) {
    if (screen().rowText(r).find(text) != std::string::npos) return true;
  }
  return false;
}

// The file display takes a key before every item and once more at the end, and drops it: the
// keys it will swallow while `name` is shown.
std::string swallowedBy(const char* name) {
  std::string text = readFile(std::string(VK_SCREENS_DIR) + "/" + name);
  return std::string(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1, '.');
}

// Keys for the whole game: those the first screen swallows, one for the pause, those the second
// screen swallows, the fight, a Q that ends a fight that is still on, and plenty for the result
// screens and their pauses.
std::string game(const std::string& fight) {
  return swallowedBy("vkarena1.ans") + " " + swallowedBy("vkarena2.ans") + fight + "Q" +
         std::string(100, ' ');
}

std::string repeat(const char* keys, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += keys;
  return s;
}

struct LocalGame {
  vk::testing::TempDir dir;
  LocalGame(int16_t hitPoints, const std::string& fight, int32_t reward = 3000) {
    vk::testing::setUpLocalDoor();
    prepareGame(hitPoints, reward);
    platform::queueLocalKeys(game(fight));
    runArenaDuel();
  }
  ~LocalGame() { vk::testing::tearDownDoor(); }
  CharacterRecord record() { return readCharacterRecord("node3.def"); }
};

TEST(ArenaDuel, AWinAddsTheRewardAndKeepsTheHitPoints) {
  LocalGame g(10, repeat("4", 12) + repeat("a", 80));
  CharacterRecord r = g.record();
  EXPECT_EQ(r.rewardTotal, 4000);
  EXPECT_EQ(r.hitPoints, 10);
  EXPECT_EQ(r.item16, "Voss, Aldric");
  EXPECT_TRUE(screenShows("1000 points of glory"));
  EXPECT_GT(platform::tonesPlayed(), 20);
  EXPECT_EQ(platform::lastToneFrequency() == 40 || platform::lastToneFrequency() == 60, true);
}

TEST(ArenaDuel, ALossAddsNothing) {
  LocalGame g(4, repeat("a", 400));  // the caller's blow is 0: only the opponent can win
  CharacterRecord r = g.record();
  EXPECT_EQ(r.rewardTotal, 3000);
  EXPECT_EQ(r.hitPoints, 4);
  EXPECT_TRUE(screenShows("dragged from the pit"));
  EXPECT_EQ(platform::lastToneFrequency(), 60);
}

TEST(ArenaDuel, QuitWithLowerCaseQ) {
  LocalGame g(100, "4q");
  CharacterRecord r = g.record();
  EXPECT_EQ(r.rewardTotal, 3000);
  EXPECT_EQ(r.hitPoints, 100);
  EXPECT_FALSE(screenShows("glory"));
  EXPECT_FALSE(screenShows("dragged"));
  // The caller stepped left once and was drawn there no more: the quit ends the pass, after the
  // opponent's turn, which on this second pass is its first step.
  EXPECT_EQ(screen().cell(17, 61), (Cell{'-', 1, 0}));
  EXPECT_EQ(screen().cell(17, 60), (Cell{2, 13, 0}));
  EXPECT_EQ(screen().cell(12, 32), (Cell{'-', 1, 0}));
  EXPECT_EQ(screen().cell(13, 33), (Cell{0xCE, 2, 0}));
}

TEST(ArenaDuel, UpperCaseADoesNotStrike) {
  LocalGame g(100, repeat("A", 40) + "Q");
  EXPECT_EQ(platform::lastToneFrequency() == 40, false);
}

TEST(ArenaDuel, BothBelowZeroInOnePass) {
  // Below-zero hit points: both totals are below 0 after the first key.
  LocalGame g(-1, "x");
  CharacterRecord r = g.record();
  EXPECT_EQ(r.rewardTotal, 4000);
  EXPECT_EQ(r.hitPoints, -1);
  EXPECT_TRUE(screenShows("1000 points of glory"));  // the win screen came last
}

TEST(ArenaDuel, HiddenRewardKeyAtTheConsole) {
  LocalGame g(100, "\xDB\xDBQ");
  EXPECT_EQ(g.record().rewardTotal, 2000003000);
}

TEST(ArenaDuel, RewardStopsAtTheTop) {
  LocalGame g(100, "\xDB\xDBQ", 2147480000);
  EXPECT_EQ(g.record().rewardTotal, 2147483647);
}

TEST(ArenaDuel, HugeHitPointsSaturate) {
  LocalGame g(20000, "Q");  // Q ends the fight before the hit points are shown
  EXPECT_EQ(g.record().hitPoints, 20000);
  LocalGame h(20000, "xQ");
  EXPECT_EQ(screen().rowText(22).substr(29, 6), " 20000");
  EXPECT_EQ(screen().rowText(22).substr(49, 6), " 32767");
}

TEST(ArenaDuel, HitPointsReadTrue) {
  // The caller waits; the opponent walks over (a step every second pass) and strikes for 25 on
  // pass 60: " 75" written over " 100" takes a blank after it, so the 0 goes.
  LocalGame g(100, repeat("x", 64) + "Q");
  EXPECT_EQ(screen().rowText(22).substr(29, 4), " 75 ");
  EXPECT_EQ(screen().rowText(22).substr(49, 4), " 200");
}

// On the line: the blanks follow the digits in the same drawing, and only as many as needed.
TEST(ArenaDuel, HitPointBlanksOnTheLine) {
  vk::testing::LineInMemory line;
  DuelState d = openingDuel(100);
  const std::pair<int16_t, std::string> shown[] = {
      {100, " 100"}, {75, " 75 "}, {5, " 5 "}, {-20, "-20"}, {-5, "-5 "}, {9, " 9"}};
  for (const auto& [hp, text] : shown) {
    d.playerHitPoints = hp;
    size_t before = line.sent().size();
    showHitPoints(d);
    platform::flushLineOutput();
    // Both numbers drawn: the caller's, and the opponent's after it.
    std::string seen = line.sent();
    ASSERT_NE(seen.find("\x1b[22;30H", before), std::string::npos) << hp;
    size_t at = seen.rfind("\x1b[22;30H");
    ASSERT_NE(at, std::string::npos);
    size_t m = seen.find('m', at + 8);
    EXPECT_EQ(seen.substr(m + 1, seen.find('\x1b', m) - m - 1), text) << hp;
  }
}

TEST(ArenaDuel, RecordProblemsEndBeforeAnyScreen) {
  vk::testing::TempDir dir;
  vk::testing::setUpLocalDoor();
  prepareGame(100);
  std::string full = recordText(100, 3000);
  writeFile("node3.def", full.substr(0, full.rfind("Born")));  // 24 lines
  std::string before = readFile("node3.def");
  EXPECT_THROW(runArenaDuel(), Failure);
  EXPECT_EQ(readFile("node3.def"), before);
  EXPECT_FALSE(screenShows("THE KEYS"));
  vk::testing::tearDownDoor();
}

// The generator is seeded from the clock on every call: over many times of day every value
// from 1 to n comes, none outside, none far more often than the others.
TEST(ArenaDuel, RandomUpToOverTheDay) {
  std::vector<int> counts(16, 0);
  auto midnight = std::chrono::system_clock::from_time_t(86400 * 20000);
  for (int i = 0; i < 30000; ++i) {
    platform::pinClock(midnight + std::chrono::milliseconds(i * 2873L));
    int16_t v = randomUpTo(15);
    ASSERT_GE(v, 1) << i;
    ASSERT_LE(v, 15) << i;
    ++counts[static_cast<size_t>(v)];
    ASSERT_EQ(randomUpTo(1), 1);
  }
  platform::pinClock(std::nullopt);
  for (int v = 1; v <= 15; ++v) {
    EXPECT_GT(counts[static_cast<size_t>(v)], 30000 / 15 / 2) << v;
    EXPECT_LT(counts[static_cast<size_t>(v)], 30000 / 15 * 2) << v;
  }
}

// The blows: a tenth and a quarter of the hit points, halves rounded to the even neighbour.
TEST(ArenaDuel, OpeningBlowsRoundHalvesToEven) {
  struct Case {
    int16_t hitPoints, playerBlow, opponentBlow, opponentHitPoints;
  } cases[] = {{25, 2, 6, 50}, {10, 1, 2, 20}, {15, 2, 4, 30}, {-25, -2, -6, -50}, {20000, 2000, 5000, 32767}};
  for (const auto& c : cases) {
    DuelState d = openingDuel(c.hitPoints);
    EXPECT_EQ(d.playerBlow, c.playerBlow) << c.hitPoints;
    EXPECT_EQ(d.opponentBlow, c.opponentBlow) << c.hitPoints;
    EXPECT_EQ(d.opponentHitPoints, c.opponentHitPoints) << c.hitPoints;
    EXPECT_EQ(d.playerHitPoints, c.hitPoints);
    EXPECT_EQ(d.startHitPoints, c.hitPoints);
  }
}

// A Q on the very pass in which the opponent's strike takes the caller below 0: the fight was
// lost, and the lose screen says so.
TEST(ArenaDuel, QuitOnTheFatalPassIsALoss) {
  int fatal = 0;
  {
    vk::testing::TempDir dir;
    vk::testing::setUpLocalDoor();
    DuelState d = openingDuel(100);
    CharacterRecord r;
    for (int pass = 1; pass < 500 && !fatal; ++pass) {
      playCallersKey(d, r, "x", link::KeySource::local);
      playOpponentsTurn(d);
      if (d.playerHitPoints < 0) fatal = pass;
    }
    vk::testing::tearDownDoor();
  }
  ASSERT_GT(fatal, 1);
  LocalGame g(100, repeat("x", fatal - 1) + "Q");
  EXPECT_TRUE(screenShows("dragged from the pit"));
  EXPECT_EQ(g.record().rewardTotal, 3000);
}

// [SECTION] The rules of one pass, from given positions

struct Pass {
  DuelState d;
  CharacterRecord record;
  Pass(int16_t pc, int16_t pr, int16_t oc, int16_t orow) {
    vk::testing::setUpLocalDoor();
    d.playerCol = pc;
    d.playerRow = pr;
    d.opponentCol = oc;
    d.opponentRow = orow;
  }
  ~Pass() { vk::testing::tearDownDoor(); }
};

TEST(ArenaRules, CallerMovesAndPushes) {
  struct Case {
    const char* name;
    int16_t pc, pr, oc, orow;
    const char* key;
    int16_t wantCol, wantRow;
  } cases[] = {
      {"right", 40, 14, 50, 12, "6", 41, 14},
      {"up", 40, 14, 50, 12, "8", 40, 13},
      {"left wall", 29, 14, 50, 12, "4", 29, 14},
      {"top wall", 40, 11, 50, 14, "8", 40, 11},
      {"right wall", 63, 14, 40, 12, "6", 63, 14},
      {"bottom wall", 40, 18, 50, 12, "2", 40, 18},
      {"onto it from the left", 39, 14, 40, 14, "6", 39, 14},
      {"onto it from the right", 41, 14, 40, 14, "4", 39, 14},
      {"onto it from above", 40, 13, 40, 14, "2", 39, 14},
      {"onto it from below", 40, 15, 40, 14, "8", 39, 14},
      {"pushed into the wall: both share it", 30, 14, 29, 14, "4", 29, 14},
      {"any other key", 40, 14, 50, 12, "x", 40, 14},
  };
  for (const auto& c : cases) {
    Pass p(c.pc, c.pr, c.oc, c.orow);
    playCallersKey(p.d, p.record, c.key, link::KeySource::local);
    EXPECT_EQ(p.d.playerCol, c.wantCol) << c.name;
    EXPECT_EQ(p.d.playerRow, c.wantRow) << c.name;
    if (std::string(c.key) != "x") {
      EXPECT_EQ(screen().cell(c.pr, c.pc), (Cell{'-', 1, 0})) << c.name;  // the trail
    }
  }
}

TEST(ArenaRules, OpponentApproachesAndIsPushed) {
  struct Case {
    const char* name;
    int16_t pc, pr, oc, orow;
    int16_t wantCol, wantRow;
  } cases[] = {
      {"diagonal step", 40, 15, 30, 11, 31, 12},
      {"from the left onto the caller", 40, 14, 39, 14, 41, 14},
      {"from the right along the row", 40, 14, 41, 14, 41, 14},
      {"from above", 40, 14, 40, 13, 41, 14},
      {"diagonally", 40, 14, 39, 13, 41, 14},
      {"caller at the right wall: both share it", 63, 14, 62, 14, 63, 14},
  };
  for (const auto& c : cases) {
    Pass p(c.pc, c.pr, c.oc, c.orow);
    p.d.opponentMoveCount = 1;  // this pass is a moving one
    playOpponentsTurn(p.d);
    EXPECT_EQ(p.d.opponentCol, c.wantCol) << c.name;
    EXPECT_EQ(p.d.opponentRow, c.wantRow) << c.name;
  }
}

TEST(ArenaRules, OpponentMovesEverySecondPassAndStrikesEveryThirdMove) {
  Pass p(40, 14, 41, 14);  // next to each other from the start
  p.d.playerHitPoints = 100;
  p.d.opponentBlow = 25;
  std::vector<int> strikes, moves;
  for (int pass = 1; pass <= 18; ++pass) {
    int16_t before = p.d.playerHitPoints;
    int16_t count = p.d.opponentMoveCount;
    playOpponentsTurn(p.d);
    if (count == 1) moves.push_back(pass);
    if (p.d.playerHitPoints != before) strikes.push_back(pass);
  }
  EXPECT_EQ(moves, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18}));
  EXPECT_EQ(strikes, (std::vector<int>{6, 12, 18}));
  EXPECT_EQ(p.d.playerHitPoints, 25);
  EXPECT_EQ(screen().cell(14, 40), (Cell{2, 13, 0}));  // the caller drawn again after the frames
}

TEST(ArenaRules, StrikeNeedsTheOpponentNextToTheCaller) {
  Pass far(40, 14, 42, 14);
  far.d.opponentHitPoints = 50;
  far.d.playerBlow = 5;
  playCallersKey(far.d, far.record, "a", link::KeySource::local);
  EXPECT_EQ(far.d.opponentHitPoints, 50);
  EXPECT_EQ(platform::tonesPlayed(), 0);
  Pass near(40, 14, 41, 15);
  near.d.opponentHitPoints = 50;
  near.d.playerBlow = 5;
  playCallersKey(near.d, near.record, "a", link::KeySource::local);
  EXPECT_EQ(near.d.opponentHitPoints, 45);
  EXPECT_EQ(platform::lastToneFrequency(), 40);
  EXPECT_EQ(screen().cell(15, 41), (Cell{0xCE, 2, 0}));
}

// The arrow keys, as both keyboards give them, move as 8, 2, 4 and 6 do.
TEST(ArenaRules, ArrowKeysMoveLikeTheDigits) {
  struct Case {
    std::string key;
    int16_t wantCol, wantRow;
  } cases[] = {{std::string("\0H", 2), 40, 13}, {std::string("\0P", 2), 40, 15},
               {std::string("\0K", 2), 39, 14}, {std::string("\0M", 2), 41, 14},
               {std::string("\0G", 2), 40, 14}};  // Home: no move
  for (const auto& c : cases) {
    Pass p(40, 14, 50, 12);
    playCallersKey(p.d, p.record, c.key, link::KeySource::modem);
    EXPECT_EQ(p.d.playerCol, c.wantCol) << static_cast<int>(c.key[1]);
    EXPECT_EQ(p.d.playerRow, c.wantRow) << static_cast<int>(c.key[1]);
  }
}

// A strike shows four frames at the target, light shade to full block, in light red on black,
// then the target drawn again; "A" is no strike, even side by side.
TEST(ArenaRules, StrikeFramesAndOnlyLowerCaseA) {
  vk::testing::LineInMemory line;
  DuelState d;
  d.playerCol = 40;
  d.playerRow = 14;
  d.opponentCol = 41;
  d.opponentRow = 15;
  d.opponentHitPoints = 50;
  d.playerBlow = 5;
  CharacterRecord r;
  playCallersKey(d, r, "A", link::KeySource::modem);
  EXPECT_EQ(d.opponentHitPoints, 50);
  EXPECT_EQ(platform::tonesPlayed(), 0);
  playCallersKey(d, r, "a", link::KeySource::modem);
  EXPECT_EQ(d.opponentHitPoints, 45);
  platform::flushLineOutput();
  std::string red = screen::colourString(12, 0), at = "\x1b[15;41H";
  std::string frames = at + red + "\xB0" + at + red + "\xB1" + at + red + "\xB2" + at + red + "\xDB" +
                       at + screen::colourString(2, 0) + "\xCE";
  EXPECT_EQ(line.sent(), frames);
}

TEST(ArenaRules, HiddenKeyCountsOnlyFromTheConsole) {
  Pass p(40, 14, 50, 12);
  p.record.rewardTotal = 5;
  playCallersKey(p.d, p.record, "\xDB", link::KeySource::modem);
  EXPECT_EQ(p.record.rewardTotal, 5);
  playCallersKey(p.d, p.record, "\xDB", link::KeySource::local);
  EXPECT_EQ(p.record.rewardTotal, 1000000005);
}

// [SECTION] Over the modem line

TEST(ArenaDuel, OverTheModemTheCallerPlaysAndTheHiddenKeyIsInert) {
  vk::testing::LineInMemory line;
  prepareGame(-1);
  line.send(game("\xDB" "x"));
  runArenaDuel();
  platform::flushLineOutput();
  std::string seen = line.sent();
  size_t lose = seen.find("dragged from the pit");
  size_t win = seen.find("1000 points of glory");
  ASSERT_NE(lose, std::string::npos);
  ASSERT_NE(win, std::string::npos);
  EXPECT_LT(lose, win);  // the lose screen first, then the win screen
  EXPECT_NE(seen.find("\x1b[17;61H\x1b[0;1;35;40m\x02"), std::string::npos);  // the figure
  EXPECT_EQ(readCharacterRecord("node3.def").rewardTotal, 4000);  // the 219 did nothing
}

}  // namespace
}  // namespace vk::game
