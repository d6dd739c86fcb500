#include "caller/drop_file_kinds.h"

#include "caller/door_info.h"
#include "common/flag.h"
#include "common/text.h"

namespace vk::caller {

namespace {

// The node a DORINFOn.DEF name stands for; 0 for any other name (in upper case).
int16_t dorinfoNodeOf(std::string_view name) {
  if (name.size() != 12 || name.substr(0, 7) != "DORINFO" || name.substr(8) != ".DEF") return 0;
  char n = name[7];
  if (n >= '1' && n <= '9') return static_cast<int16_t>(n - '0');
  if (n == '0') return 10;
  if (n >= 'A' && n <= 'Z') return static_cast<int16_t>(11 + (n - 'A'));
  return 0;
}

// The sysop as the caller, in local mode.
DropFileContents localCaller(const DropFileSource&) {
  DropFileContents c;
  c.ansiCapable = kTrue;
  c.userName = "Mr. SysOp";
  c.secondsLeft = 3600;
  c.bbsName = "Harbor Station";
  return c;
}

// CHAIN.TXT and DOOR.SYS name the port's speed, which the port opens at; flow control above
// 2400 bit/s. A caller at the console (speed 0) is local mode.
void fromThePortsSpeed(const DropFileContents& says, LinkStart& start) {
  start.openSpeed = says.portSpeed;
  if (says.connectSpeed == 0) {
    start.openSpeed = 0;
    start.localMode = true;
  }
  if (says.portSpeed > 2400) start.flowControl = 3;
}

// DORINFOn.DEF names the caller's speed alone.
void fromTheCallersSpeed(const DropFileContents& says, LinkStart& start) {
  start.openSpeed = says.connectSpeed;
  if (says.connectSpeed == 0) start.localMode = true;
}

// DOOR32.SYS hands the line down open: its speed only shows on the status line. Comm type 0 is
// a caller at the console.
void fromTheHandedDownLine(const DropFileContents& says, LinkStart& start) {
  start.openSpeed = says.connectSpeed;
  if (says.commType == 0) {
    start.openSpeed = 0;
    start.localMode = true;
  }
}

void atTheConsole(const DropFileContents&, LinkStart& start) { start.localMode = true; }

struct Format {
  DropFileKind kind;
  // The node the name (in upper case) stands for when it is this kind's (1 for the kinds of one
  // file), else 0.
  int16_t (*recognise)(std::string_view name);
  DropFileContents (*read)(const DropFileSource& source);
  void (*settle)(const DropFileContents& says, LinkStart& start);
};

// In the order in which one kind wins over another on the same command line.
const Format kFormats[] = {
    {DropFileKind::none, [](std::string_view) -> int16_t { return 0; }, localCaller, atTheConsole},
    {DropFileKind::chainTxt, [](std::string_view n) -> int16_t { return n == "CHAIN.TXT"; }, readChainTxt,
     fromThePortsSpeed},
    {DropFileKind::doorSys, [](std::string_view n) -> int16_t { return n == "DOOR.SYS"; }, readDoorSys,
     fromThePortsSpeed},
    {DropFileKind::dorinfo, dorinfoNodeOf, readDorinfo, fromTheCallersSpeed},
    {DropFileKind::door32, [](std::string_view n) -> int16_t { return n == "DOOR32.SYS"; }, readDoor32Sys,
     fromTheHandedDownLine},
};

const Format& formatOf(DropFileKind kind) {
  for (const Format& f : kFormats) {
    if (f.kind == kind) return f;
  }
  return kFormats[0];
}

std::string lastPartOf(std::string_view argument) {
  size_t slash = argument.find_last_of("/\\");
  return common::upperCaseAscii(slash == std::string_view::npos ? argument : argument.substr(slash + 1));
}

}  // namespace

bool isDropFileName(std::string_view argument) {
  std::string name = lastPartOf(argument);
  for (const Format& f : kFormats) {
    if (f.recognise(name) != 0) return true;
  }
  return false;
}

DropFileChoice chooseDropFile(const std::vector<std::string>& arguments) {
  DropFileChoice chosen;
  for (const std::string& a : arguments) {
    std::string name = lastPartOf(a);
    for (const Format& f : kFormats) {
      int16_t node = f.recognise(name);
      if (node == 0) continue;
      bool later = f.kind > chosen.kind;
      bool firstNode = f.kind == DropFileKind::dorinfo && chosen.kind == f.kind && node == 1 && chosen.node != 1;
      if (later || firstNode) {
        chosen.kind = f.kind;
        chosen.node = f.kind == DropFileKind::dorinfo ? node : 0;
        chosen.name = f.kind == DropFileKind::dorinfo ? dorinfoName(node) : name;
        chosen.argument = a;
      }
    }
  }
  return chosen;
}

DropFileContents readDropFile(DropFileKind kind, const DropFileSource& source) {
  return formatOf(kind).read(source);
}

LinkStart linkStartFor(DropFileKind kind, const DropFileContents& says) {
  LinkStart start;
  formatOf(kind).settle(says, start);
  return start;
}

void fillDoorInfo(const DropFileContents& says, const LinkStart& start) {
  DoorInfo& d = doorInfo;
  d.secondsLeft = says.secondsLeft;
  d.secondsLeftText = says.secondsLeftText;
  // A text field the drop file has no line for stays as it was never stored.
  if (says.userName) d.userName = *says.userName;
  if (says.userRealName) d.userRealName = *says.userRealName;
  d.securityLevel = says.securityLevel;
  d.downloads = says.downloads;
  d.uploads = says.uploads;
  d.userAge = says.userAge;
  d.userSex = says.userSex;
  d.ansiCapable = says.ansiCapable;
  if (says.bbsName) d.bbsName = *says.bbsName;
  if (says.sysopName) d.sysopName = *says.sysopName;
  d.nodeNumber = says.nodeNumber;
  d.connectSpeed = says.connectSpeed;
  d.portSpeed = says.portSpeed;
  d.comPort = says.comPort;
  d.commType = says.commType;
  d.commHandle = says.commHandle;
  d.commHandleText = says.commHandleText;
  d.openSpeed = start.openSpeed;
  d.localMode = start.localMode ? kTrue : kFalse;
  d.flowControl = start.flowControl;
}

}  // namespace vk::caller
