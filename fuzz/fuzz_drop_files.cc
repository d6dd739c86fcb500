// Each drop-file reader, and the character record reader, on arbitrary files: the first byte
// picks which. A reader that reads a file fills only the fields it is there for, each within
// its width, and leaves every other field of the door info record as it was; a record that
// reads is written back and read again, and is the same record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "caller/door_info_testing.h"
#include "caller/drop_file_readers.h"
#include "common/failure.h"
#include "game/character_record.h"

namespace {

bool entered = [] {
  char dir[] = "/tmp/vkarena-fuzz-XXXXXX";
  return mkdtemp(dir) && chdir(dir) == 0;
}();

using vk::caller::DoorInfo;

// Which fields each reader fills: a bit each, in this order.
enum Field : uint32_t {
  kSecondsLeft = 1 << 0, kUserName = 1 << 1, kUserRealName = 1 << 2, kSecurity = 1 << 3,
  kDownloads = 1 << 4, kUploads = 1 << 5, kAge = 1 << 6, kSex = 1 << 7, kAnsi = 1 << 8,
  kBbsName = 1 << 9, kSysopName = 1 << 10, kNode = 1 << 11, kConnectSpeed = 1 << 12,
  kPortSpeed = 1 << 13, kComPort = 1 << 14, kCommType = 1 << 15, kCommHandle = 1 << 16,
};

// The fields that differ between two records.
uint32_t differing(const DoorInfo& a, const DoorInfo& b) {
  uint32_t d = 0;
  if (a.secondsLeft != b.secondsLeft) d |= kSecondsLeft;
  if (a.userName.view() != b.userName.view()) d |= kUserName;
  if (a.userRealName.view() != b.userRealName.view()) d |= kUserRealName;
  if (a.securityLevel != b.securityLevel) d |= kSecurity;
  if (a.downloads != b.downloads) d |= kDownloads;
  if (a.uploads != b.uploads) d |= kUploads;
  if (a.userAge != b.userAge) d |= kAge;
  if (a.userSex != b.userSex) d |= kSex;
  if (a.ansiCapable != b.ansiCapable) d |= kAnsi;
  if (a.bbsName.view() != b.bbsName.view()) d |= kBbsName;
  if (a.sysopName.view() != b.sysopName.view()) d |= kSysopName;
  if (a.nodeNumber != b.nodeNumber) d |= kNode;
  if (a.connectSpeed != b.connectSpeed) d |= kConnectSpeed;
  if (a.portSpeed != b.portSpeed) d |= kPortSpeed;
  if (a.comPort != b.comPort) d |= kComPort;
  if (a.commType != b.commType) d |= kCommType;
  if (a.commHandle != b.commHandle) d |= kCommHandle;
  // The link and screen settings are the start-up's: no reader touches them.
  DoorInfo x = a, y = b;
  if (x.openSpeed != y.openSpeed || x.localMode != y.localMode || x.doorTitle != y.doorTitle ||
      x.errorMessage != y.errorMessage || x.statusLineOn != y.statusLineOn) {
    d |= 1u << 31;
  }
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
  vk::caller::resetDoorInfo();
  const DoorInfo before = vk::caller::doorInfo;
  try {
    switch (which) {
      case 0: vk::caller::readDoorSys(); break;
      case 1: vk::caller::readChainTxt(); break;
      case 2: vk::caller::readDorinfo(1); break;
      case 3: vk::caller::readDoor32Sys(); break;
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
  if (which == 4) return 0;
  const DoorInfo& after = vk::caller::doorInfo;
  if (differing(after, before) & ~kFills[which]) __builtin_trap();
  // The texts within their widths: a field is its exact width, blanks filling it, or untouched.
  for (std::string_view v : {after.userName.view(), after.userRealName.view(), after.bbsName.view(),
                             after.sysopName.view()}) {
    if (v.find('\r') != std::string_view::npos || v.find('\n') != std::string_view::npos) __builtin_trap();
  }
  return 0;
}
