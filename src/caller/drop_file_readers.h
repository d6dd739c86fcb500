// The drop-file readers: each reads the drop file of its kind and returns what it says of the
// caller and the line, as a value. A missing or empty file raises Failure(dropFileMissing)
// ("DOOR.SYS not found Error!"), a file that ends early Failure(readPastEnd), a number too large
// for a field the door reads Failure(overflow) naming the file and the line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "caller/drop_file.h"

namespace vk::caller {

/// What a drop file says. Each reader fills the fields its format has and leaves the others as
/// they are here; texts as the file has them (the door info record cuts them to its widths), and
/// none where the format has no such field.
struct DropFileContents {
  // [Caller]
  int32_t secondsLeft = 0;                  // time allowance for this visit, seconds
  std::string secondsLeftText;              // its line as written, for the self-check
  std::optional<std::string> userName;      // the caller's name for the status line
  std::optional<std::string> userRealName;  // full name
  int16_t securityLevel = 0;
  int16_t downloads = 0;
  int16_t uploads = 0;
  int16_t userAge = 0;
  int16_t userSex = 0;      // 1 male, 2 female, 0 not given
  int16_t ansiCapable = 0;  // the terminal takes ANSI, as the file has it: CHAIN.TXT's 1 is true too
  std::optional<std::string> bbsName;
  std::optional<std::string> sysopName;
  int16_t nodeNumber = 0;

  // [Line]
  int32_t connectSpeed = 0;  // the caller's speed, bit/s; 0: the caller sits at the console
  int32_t portSpeed = 0;     // the port's speed, bit/s
  int16_t comPort = 0;       // serial port number, 1 for the first; 0: none given
  int16_t commType = 0;      // DOOR32.SYS: 0 local, 1 a serial descriptor, 2 a telnet socket
  int32_t commHandle = 0;    // DOOR32.SYS: the descriptor handed down
  std::string commHandleText;  // DOOR32.SYS: the handle's line as written, for its refusal

  bool operator==(const DropFileContents&) const = default;
};

/// CHAIN.TXT, the first 31 lines (30 from packages that leave the port's speed out).
DropFileContents readChainTxt(const DropFileSource& source);

/// DOOR.SYS, the first 29 lines.
DropFileContents readDoorSys(const DropFileSource& source);

/// DORINFOn.DEF, the first 12 lines.
DropFileContents readDorinfo(const DropFileSource& source);

/// DOOR32.SYS, the first 11 lines: the line handed down (comm type and handle), the caller (the
/// alias, or the real name when the alias is empty), minutes left, emulation (ANSI from 1 on),
/// node number.
DropFileContents readDoor32Sys(const DropFileSource& source);

/// The name of node `node`'s DORINFOn.DEF: DORINFO1.DEF to DORINFO9.DEF, DORINFO0.DEF for node
/// 10, DORINFOA.DEF for node 11 and on with letters.
std::string dorinfoName(int16_t node);

}  // namespace vk::caller
