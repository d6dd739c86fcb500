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
  std::string lastKey;          // the key of the current pass
  std::string drawColour;       // colour string of the next drawing
};

// The arena: columns 29 to 63, rows 11 to 18, both bounds included.
inline constexpr int16_t kArenaLeft = 29, kArenaRight = 63, kArenaTop = 11, kArenaBottom = 18;

/// Reads the caller's record, shows the two arena screens, runs the fight until a side's hit
/// points fall below 0 or the caller quits with Q, shows the result, adds the reward for a win
/// and writes the record back with its hit points as they were read. A failure on the way
/// (the record) or a lost carrier ends the door instead.
void runArenaDuel();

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
