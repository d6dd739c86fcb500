// The caller's character, as the parent game leaves it on disk: a record file of 25 lines, one
// item per line, named by the first item of "node.dat".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace vk::game {

struct CharacterRecord {
  std::string item01;
  int32_t item02 = 0;
  std::string item03;
  int16_t item04 = 0;
  int16_t item05 = 0;
  int16_t hitPoints = 0;     // the caller's hit points; the duel derives both blows from them
  int16_t item07 = 0;
  int16_t item08 = 0;
  int32_t item09 = 0;
  int32_t rewardTotal = 0;   // grows by 1000 for a won duel
  int32_t item11 = 0;
  int16_t item12 = 0;
  int16_t item13 = 0;
  int16_t item14 = 0;
  int16_t item15 = 0;
  std::string item16;
  int16_t item17 = 0;
  std::string item18;
  int16_t item19 = 0;
  std::string item20;
  std::string item21;
  std::string item22;
  int16_t item23 = 0;
  int16_t item24 = 0;
  std::string item25;

  bool operator==(const CharacterRecord&) const = default;
};

/// The record file's name: the first item of "node.dat", or "node3.def" when that item is
/// empty. Raises Failure when node.dat is missing or holds no item.
std::string findRecordFile();

/// Reads the 25 lines of the record file, each line one item by the item rules applied to that
/// line alone: a text keeps its commas, and a number line must hold exactly one number that fits
/// its width (an empty line is 0). Raises Failure when the file is missing, ends before its 25th
/// line, or a number line is not such a number; the file is never touched.
CharacterRecord readCharacterRecord(std::string_view name);

/// Raises as writeCharacterRecord would when the record could not be written back now (the
/// reason with it), changing nothing: a duel is promised only where its reward can be kept.
void checkRecordWritable(std::string_view name);

/// Adds `reward` to the reward total of the record as it stands at this moment (read again under
/// the record's lock, so that what another door or the parent game wrote meanwhile stays) and
/// writes it back as writeCharacterRecord does. While another holds the lock the door waits as
/// `whileLocked` says, `maxWaitMillis` at most. Raises Failure when the record cannot be read or
/// written then, or stayed locked, its reason ending in what was not written ("...: the reward
/// of 1000 was not written").
void addReward(std::string_view name, int64_t reward, const platform::LockWait& whileLocked = {},
               long maxWaitMillis = platform::kLockWaitMillis);

/// Writes the record back in the item file's writing form, replacing the old file in one step:
/// a failure (raised as Failure) leaves the old record as it was.
void writeCharacterRecord(std::string_view name, const CharacterRecord& record);

}  // namespace vk::game
