// The drop files the door reads, in one table: each kind with its name, how an argument is
// recognised as one, its reader, and what the link makes of what it says. A new format is a
// reader and a row of the table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "caller/drop_file_readers.h"

namespace vk::caller {

/// Which drop file the BBS handed over.
enum class DropFileKind : int16_t {
  none = 0,      // local mode: the sysop plays at the console
  chainTxt = 1,  // CHAIN.TXT
  doorSys = 2,   // DOOR.SYS
  dorinfo = 3,   // DORINFO1.DEF, or DORINFOn.DEF for node n
  door32 = 4,    // DOOR32.SYS
};

/// The drop file the command line names.
struct DropFileChoice {
  DropFileKind kind = DropFileKind::none;
  int16_t node = 0;      // a DORINFOn.DEF's node (2 to 9, 10 for DORINFO0.DEF, 11 on for A on)
  std::string name;      // the file as the door reads and names it ("DORINFO3.DEF"); empty: none
  std::string argument;  // the argument that named it, as given (with its path)
};

/// True when the argument's last part (after a slash or a backslash) names a drop file the door
/// reads: CHAIN.TXT, DOOR.SYS, DOOR32.SYS or a DORINFOn.DEF, in any case.
bool isDropFileName(std::string_view argument);

/// The drop file that `arguments` name, each by its own last part in any case (a path's
/// directories never count). Of several, the kind that comes later in the order CHAIN.TXT,
/// DOOR.SYS, DORINFOn.DEF, DOOR32.SYS wins, and of several DORINFOn.DEF files DORINFO1.DEF, else
/// the first. None: local mode.
DropFileChoice chooseDropFile(const std::vector<std::string>& arguments);

/// Reads the chosen drop file from `source` (whose name is the choice's). Raises what its reader
/// raises. For none, local mode's caller: the sysop.
DropFileContents readDropFile(DropFileKind kind, const DropFileSource& source);

/// What the link makes of what a drop file says.
struct LinkStart {
  int32_t openSpeed = 0;    // the speed the serial port opens at, bit/s; 0: no port
  bool localMode = false;   // no caller on a line: nothing sent, read or watched
  int16_t flowControl = 0;  // 0 none, 3 XON/XOFF and RTS/CTS
};
LinkStart linkStartFor(DropFileKind kind, const DropFileContents& says);

/// The door info record's caller fields from what the drop file says, and its link fields from
/// what the link makes of it: the one place the record is put together from a drop file.
void fillDoorInfo(const DropFileContents& says, const LinkStart& start);

}  // namespace vk::caller
