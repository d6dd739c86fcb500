// Each drop-file reader, and the character record reader, on arbitrary files: the first byte
// picks which. A reader that reads a file fills only the fields its format has, and leaves every
// other field as no file gives it; its texts hold no line end. A record that reads is written
// back and read again, and is the same record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "caller/drop_file_readers.h"
#include "common/failure.h"
#include "game/character_record.h"
#include "scratch_dir.h"

namespace {

bool entered = fuzzref::enterScratchDirectory("vkarena-fuzz");

using vk::caller::DropFileContents;

// Which fields each reader fills: a bit each, in this order.
enum Field : uint32_t {
  kSecondsLeft = 1 << 0, kUserName = 1 << 1, kUserRealName = 1 << 2, kSecurity = 1 << 3,
  kDownloads = 1 << 4, kUploads = 1 << 5, kAge = 1 << 6, kSex = 1 << 7, kAnsi = 1 << 8,
  kBbsName = 1 << 9, kSysopName = 1 << 10, kNode = 1 << 11, kConnectSpeed = 1 << 12,
  kPortSpeed = 1 << 13, kComPort = 1 << 14, kCommType = 1 << 15, kCommHandle = 1 << 16,
};

// The fields that differ between two readings.
uint32_t differing(const DropFileContents& a, const DropFileContents& b) {
  uint32_t d = 0;
  if (a.secondsLeft != b.secondsLeft) d |= kSecondsLeft;
  if (a.userName != b.userName) d |= kUserName;
  if (a.userRealName != b.userRealName) d |= kUserRealName;
  if (a.securityLevel != b.securityLevel) d |= kSecurity;
  if (a.downloads != b.downloads) d |= kDownloads;
  if (a.uploads != b.uploads) d |= kUploads;
  if (a.userAge != b.userAge) d |= kAge;
  if (a.userSex != b.userSex) d |= kSex;
  if (a.ansiCapable != b.ansiCapable) d |= kAnsi;
  if (a.bbsName != b.bbsName) d |= kBbsName;
  if (a.sysopName != b.sysopName) d |= kSysopName;
  if (a.nodeNumber != b.nodeNumber) d |= kNode;
  if (a.connectSpeed != b.connectSpeed) d |= kConnectSpeed;
  if (a.portSpeed != b.portSpeed) d |= kPortSpeed;
  if (a.comPort != b.comPort) d |= kComPort;
  if (a.commType != b.commType || a.commHandleText != b.commHandleText) d |= kCommType;
  if (a.commHandle != b.commHandle) d |= kCommHandle;
  return d;
}

const uint32_t kFills[] = {
    // DOOR.SYS
    kComPort | kConnectSpeed | kNode | kPortSpeed | kUserName | kUserRealName | kSecurity |
        kSecondsLeft | kAnsi | kUploads | kDownloads,
    // CHAIN.TXT
    kUserName | kUserRealName | kAge | kSex | kSecurity | kAnsi | kSecondsLeft | kConnectSpeed |
        kComPort | kBbsName | kSysopName | kUploads | kDownloads | kPortSpeed,
    // DORINFO1.DEF
    kBbsName | kSysopName | kComPort | kConnectSpeed | kUserName | kAnsi | kSecurity | kSecondsLeft,
    // DOOR32.SYS
    kCommType | kCommHandle | kConnectSpeed | kBbsName | kUserRealName | kUserName | kSecurity |
        kSecondsLeft | kAnsi | kNode,
};

bool sameRecord(const vk::game::CharacterRecord& a, const vk::game::CharacterRecord& b) {
  return a.item01 == b.item01 && a.item02 == b.item02 && a.item03 == b.item03 &&
         a.item04 == b.item04 && a.item05 == b.item05 && a.hitPoints == b.hitPoints &&
         a.item07 == b.item07 && a.item08 == b.item08 && a.item09 == b.item09 &&
         a.rewardTotal == b.rewardTotal && a.item11 == b.item11 && a.item12 == b.item12 &&
         a.item13 == b.item13 && a.item14 == b.item14 && a.item15 == b.item15 &&
         a.item16 == b.item16 && a.item17 == b.item17 && a.item18 == b.item18 &&
         a.item19 == b.item19 && a.item20 == b.item20 && a.item21 == b.item21 &&
         a.item22 == b.item22 && a.item23 == b.item23 && a.item24 == b.item24 &&
         a.item25 == b.item25;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty file ends the door through the debug log, which is its own test's business.
  if (size < 2 || !entered) return 0;
  const char* names[] = {"DOOR.SYS", "CHAIN.TXT", "DORINFO1.DEF", "DOOR32.SYS", "node3.def"};
  int which = data[0] % 5;
  {
    std::ofstream out(names[which], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
  }
  using vk::caller::DropFileSource;
  DropFileContents says;
  try {
    switch (which) {
      case 0: says = vk::caller::readDoorSys(DropFileSource{names[0], names[0]}); break;
      case 1: says = vk::caller::readChainTxt(DropFileSource{names[1], names[1]}); break;
      case 2: says = vk::caller::readDorinfo(DropFileSource{names[2], names[2]}); break;
      case 3: says = vk::caller::readDoor32Sys(DropFileSource{names[3], names[3]}); break;
      case 4: {
        vk::game::CharacterRecord r = vk::game::readCharacterRecord(names[4]);
        vk::game::writeCharacterRecord(names[4], r);
        if (!sameRecord(vk::game::readCharacterRecord(names[4]), r)) __builtin_trap();
        return 0;
      }
    }
  } catch (const vk::Failure&) {
    return 0;  // a file that does not read: the trap's business
  }
  if (differing(says, DropFileContents{}) & ~kFills[which]) __builtin_trap();
  for (const auto& v : {says.userName, says.userRealName, says.bbsName, says.sysopName}) {
    if (v && (v->find('\r') != std::string::npos || v->find('\n') != std::string::npos)) __builtin_trap();
  }
  return 0;
}
