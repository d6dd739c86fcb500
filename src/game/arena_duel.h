// The arena duel: the caller's figure against one opponent on a rectangle of the screen, one
// pass of the fight for every key.
#pragma once

#include <cstdint>
#include <string>

#include "game/character_record.h"
#include "link/keys.h"

namespace vk::game {

/// The duel's working values for one call.
struct DuelState {
  int16_t playerCol = 61, playerRow = 17;      // the caller's cell
  int16_t opponentCol = 32, opponentRow = 12;  // the opponent's cell
  int16_t playerHitPoints = 0;
  int16_t opponentHitPoints = 0;
  int16_t startHitPoints = 0;   // what goes back into the record
  int16_t playerBlow = 0;       // damage of one strike by the caller
  int16_t opponentBlow = 0;     // damage of one strike by the opponent
  int16_t opponentMoveCount = 0;
  int16_t opponentAttackCount = 0;
  int16_t playerHitPointsShown = 0;    // length of the caller's hit points last written
  int16_t opponentHitPointsShown = 0;  // and the opponent's
  std::string lastKey;          // the key of the current pass
  std::string drawColour;       // colour string of the next drawing
};

// The arena: columns 29 to 63, rows 11 to 18, both bounds included.
inline constexpr int16_t kArenaLeft = 29, kArenaRight = 63, kArenaTop = 11, kArenaBottom = 18;

/// The duel's opening values for a caller of `hitPoints`: the blows a tenth and a quarter of
/// them (halves rounded to even), the opponent with twice as many.
DuelState openingDuel(int16_t hitPoints);

/// A key as the duel reads it: an arrow key (from either keyboard) is the digit that moves the
/// same way, 8 up, 2 down, 4 left, 6 right; every other key as it is.
std::string asMoveKey(const std::string& key);

/// Reads the caller's record, shows the two arena screens, runs the fight until a side's hit
/// points fall below 0 or the caller quits with Q, shows the result, adds the reward for a win
/// and writes the record back with its hit points as they were read. A failure on the way
/// (the record) or a lost carrier ends the door instead.
void runArenaDuel();

/// How long the write-back after the duel waits for the record while another program holds its
/// lock (30 seconds unless set): then it gives up, the record as it was.
void setRecordLockWait(long millis);

/// Writes both hit points at their places in random colours, each followed by as many blanks as
/// the number last written there was longer, so that no old digit stays standing.
void showHitPoints(DuelState& d);

/// The rest of the caller's turn once its key has come from `source`: a move (leaving a trail),
/// a strike, the sysop's hidden reward key, or nothing; then the push off the opponent's cell and
/// the arena's bounds.
void playCallersKey(DuelState& d, CharacterRecord& record, const std::string& key,
                    link::KeySource source);

/// The opponent's turn: drawn every pass; a step towards the caller every second pass, and a
/// strike on every third step when it stands next to the caller.
void playOpponentsTurn(DuelState& d);

/// A whole number from 1 to n, the generator seeded from the time of day on every call.
int16_t randomUpTo(int16_t n);

}  // namespace vk::game
