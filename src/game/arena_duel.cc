#include "game/arena_duel.h"

#include <limits>

#include "common/number.h"
#include "common/text.h"
#include "game/character_record.h"
#include "link/keys.h"
#include "screen/pause.h"
#include "platform/console/console.h"
#include "platform/console/key_decoder.h"
#include "platform/file.h"
#include "screen/ansi_file.h"
#include "screen/colour_output.h"

namespace vk::game {

namespace {

constexpr char kCallerFigure = '\x02';     // ☻
constexpr char kOpponentFigure = '\xCE';   // ╬
constexpr char kTrail = '-';
constexpr char kStrikeFrames[] = {'\xB0', '\xB1', '\xB2', '\xDB'};  // ░ ▒ ▓ █
constexpr char kHiddenRewardKey = '\xDB';

// How long the write-back waits for the record's lock before it tells the caller why nothing
// happens, and the message then.
constexpr long kTellCallerAfterMillis = 1500;
constexpr std::string_view kWritingResult = "\x03" "2Writing down your result, a moment\x03" "6...\x03" "0";

long recordLockWaitMillis = platform::kLockWaitMillis;

// Arithmetic on the duel's 16-bit values holds at the bounds instead of wrapping.
int16_t saturate16(int32_t v) {
  if (v > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (v < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(v);
}

int32_t saturatingAdd32(int32_t a, int32_t b) {
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

// One drawing: the cursor to the cell, then the colour string and the characters together.
void draw(DuelState& d, int16_t fg, int16_t row, int16_t col, std::string_view what) {
  d.drawColour = screen::colourString(fg, 0);
  screen::positionCursor(row, col);
  screen::writeColouredToConsoleDevice(d.drawColour + std::string(what));
}

void drawCaller(DuelState& d) { draw(d, 13, d.playerRow, d.playerCol, std::string(1, kCallerFigure)); }
void drawOpponent(DuelState& d) {
  draw(d, 2, d.opponentRow, d.opponentCol, std::string(1, kOpponentFigure));
}

bool adjacent(const DuelState& d) {
  return d.playerCol - 2 < d.opponentCol && d.opponentCol < d.playerCol + 2 &&
         d.playerRow - 2 < d.opponentRow && d.opponentRow < d.playerRow + 2;
}

void keepInArena(int16_t& col, int16_t& row) {
  if (col < kArenaLeft) col = kArenaLeft;
  if (row < kArenaTop) row = kArenaTop;
  if (col > kArenaRight) col = kArenaRight;
  if (row > kArenaBottom) row = kArenaBottom;
}

// A strike on the cell (row, col): the tone, the damage, the four frames in light red, and the
// target drawn again in its own colour.
void strike(DuelState& d, int frequency, int16_t& targetHitPoints, int16_t blow, int16_t row,
            int16_t col) {
  platform::playTone(frequency, 0.1f);
  targetHitPoints = saturate16(static_cast<int32_t>(targetHitPoints) - blow);
  d.drawColour = screen::colourString(12, 0);
  for (char frame : kStrikeFrames) {
    screen::positionCursor(row, col);
    screen::writeColouredToConsoleDevice(d.drawColour + std::string(1, frame));
  }
}

void callerStrikes(DuelState& d) {
  if (!adjacent(d)) return;
  strike(d, 40, d.opponentHitPoints, d.playerBlow, d.opponentRow, d.opponentCol);
  drawOpponent(d);
}

void opponentStrikes(DuelState& d) {
  if (!adjacent(d)) return;
  strike(d, 60, d.playerHitPoints, d.opponentBlow, d.playerRow, d.playerCol);
  drawCaller(d);
}

}  // namespace

std::string asMoveKey(const std::string& key) {
  if (key.size() != 2 || key[0] != '\0') return key;
  switch (key[1]) {
    case platform::scan::kUp: return "8";
    case platform::scan::kDown: return "2";
    case platform::scan::kLeft: return "4";
    case platform::scan::kRight: return "6";
    default: return key;
  }
}

void playCallersKey(DuelState& d, CharacterRecord& record, const std::string& key,
                    link::KeySource source) {
  d.lastKey = key;
  const std::string k = asMoveKey(key);
  auto trail = [&] { draw(d, 1, d.playerRow, d.playerCol, std::string(1, kTrail)); };
  if (k == "8") {
    trail();
    d.playerRow = saturate16(d.playerRow - 1);
  } else if (k == "6") {
    trail();
    d.playerCol = saturate16(d.playerCol + 1);
  } else if (k == "2") {
    trail();
    d.playerRow = saturate16(d.playerRow + 1);
  } else if (k == "4") {
    trail();
    d.playerCol = saturate16(d.playerCol - 1);
  } else if (k == std::string(1, kHiddenRewardKey)) {
    // The sysop's own key: from the modem line this byte is an ordinary key (a caller's terminal
    // sends it easily, as the first byte of many UTF-8 characters) and does nothing.
    if (source == link::KeySource::local) {
      record.rewardTotal = saturatingAdd32(record.rewardTotal, 1000000000);
    }
  } else if (k == "a") {
    callerStrikes(d);
  }
  if (d.opponentCol == d.playerCol && d.opponentRow == d.playerRow) {
    d.playerCol = saturate16(d.playerCol - 1);
  }
  keepInArena(d.playerCol, d.playerRow);
}

void playOpponentsTurn(DuelState& d) {
  drawOpponent(d);
  if (++d.opponentMoveCount < 2) return;
  d.opponentMoveCount = 0;
  draw(d, 1, d.opponentRow, d.opponentCol, std::string(1, kTrail));
  if (d.opponentCol > d.playerCol) --d.opponentCol;
  if (d.opponentRow > d.playerRow) --d.opponentRow;
  if (d.opponentCol < d.playerCol) ++d.opponentCol;
  if (d.opponentRow < d.playerRow) ++d.opponentRow;
  if (d.opponentCol == d.playerCol && d.opponentRow == d.playerRow) ++d.opponentCol;
  keepInArena(d.opponentCol, d.opponentRow);
  drawOpponent(d);
  if (++d.opponentAttackCount < 3) return;
  d.opponentAttackCount = 0;
  opponentStrikes(d);
}

namespace {

void callersTurn(DuelState& d, CharacterRecord& record) {
  drawCaller(d);
  std::string key = link::waitForKey();
  playCallersKey(d, record, key, link::lastKeySource());
}

// A minus sign for a negative value, a blank otherwise, then the digits.
std::string decimalText(int16_t v) {
  std::string text(1, v < 0 ? '-' : ' ');
  return text += common::numberText(v);
}

// The number, and blanks over what is left of a longer one written there before.
std::string overwriting(int16_t value, int16_t& shownLength) {
  std::string text = decimalText(value);
  auto length = static_cast<int16_t>(text.size());
  if (shownLength > length) text.append(static_cast<size_t>(shownLength - length), ' ');
  shownLength = length;
  return text;
}

}  // namespace

void showHitPoints(DuelState& d) {
  d.drawColour = screen::colourString(randomUpTo(15), 0);
  screen::positionCursor(22, 30);
  screen::writeColouredToConsoleDevice(d.drawColour +
                                       overwriting(d.playerHitPoints, d.playerHitPointsShown));
  d.drawColour = screen::colourString(randomUpTo(15), 0);
  screen::positionCursor(22, 50);
  screen::writeColouredToConsoleDevice(d.drawColour +
                                       overwriting(d.opponentHitPoints, d.opponentHitPointsShown));
}

DuelState openingDuel(int16_t hitPoints) {
  DuelState d;
  d.startHitPoints = hitPoints;
  d.playerHitPoints = hitPoints;
  d.playerBlow = common::roundToInt16(hitPoints / 10.0);
  d.opponentBlow = common::roundToInt16(hitPoints / 4.0);
  d.opponentHitPoints = saturate16(2 * static_cast<int32_t>(hitPoints));
  return d;
}

int16_t randomUpTo(int16_t n) {
  // Seeded anew from the time of day on every call; one round of SplitMix64 spreads the seed
  // over 64 well-mixed bits, of which 53 make a draw from 0 up to but not including 1.
  float seconds = platform::secondsSinceMidnight();
  uint64_t x = static_cast<uint64_t>(seconds * 100.0f) + 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  double r = static_cast<double>(x >> 11) * 0x1.0p-53;
  return saturate16(common::wholePartToInt32(n * r) + 1);
}

void runArenaDuel() {
  std::string recordName = findRecordFile();
  CharacterRecord record = readCharacterRecord(recordName);
  checkRecordWritable(recordName);
  const int32_t rewardAtStart = record.rewardTotal;

  screen::showAnsiFile("vkarena1.ans", kFalse);
  screen::pausePrompt();
  screen::showAnsiFile("vkarena2.ans", kFalse);

  DuelState d = openingDuel(record.hitPoints);

  for (;;) {
    callersTurn(d, record);
    playOpponentsTurn(d);
    if (d.playerHitPoints < 0 || d.opponentHitPoints < 0) break;
    if (common::upperCaseAscii(d.lastKey) == "Q") break;
    showHitPoints(d);
  }

  if (d.playerHitPoints < 0) {
    screen::showAnsiFile("ulose.ans", kFalse);
    screen::pausePrompt();
  }
  if (d.opponentHitPoints < 0) {
    screen::showAnsiFile("uwon.ans", kFalse);
    record.rewardTotal = saturatingAdd32(record.rewardTotal, 1000);
    screen::pausePrompt();
  }
  // The duel changes the reward alone (the hit points go back as they came): that change goes to
  // the record as it stands now, which another door or the parent game may have written meanwhile.
  // While one of them holds it, the caller's line is watched as ever (a hang-up or a stop ends
  // the door, the record untouched), and a caller kept waiting hears why.
  bool told = false;
  auto whileLocked = [&told](long waitedMillis) {
    if (!told && waitedMillis >= kTellCallerAfterMillis) {
      told = true;
      // Where the last pause prompt stood, which its key blanked.
      screen::writeColoured(common::centreText(kWritingResult));
    }
    link::lookAtTheLine();
  };
  addReward(recordName, static_cast<int64_t>(record.rewardTotal) - rewardAtStart, whileLocked,
            recordLockWaitMillis);
}

void setRecordLockWait(long millis) { recordLockWaitMillis = millis > 0 ? millis : platform::kLockWaitMillis; }

}  // namespace vk::game
