#include "game/startup.h"

#include "caller/door_info.h"
#include "caller/drop_file_readers.h"
#include "caller/status_line.h"
#include "common/text.h"
#include "game/arena_duel.h"
#include "link/link.h"
#include "platform/console.h"
#include "platform/program.h"
#include "platform/stop.h"

namespace vk::game {

using caller::doorInfo;

namespace {

// The pause prompt's banner: shade and block characters of code page 437 around the words.
constexpr std::string_view kPauseBanner = "\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0";
constexpr std::string_view kDoorTitle = "VORTEX KEEP ARENA!!!";
// The door reads DORINFO1.DEF only.
constexpr int16_t kDorinfoNode = 1;

// The caller fields from the drop file of this kind.
void readDropFile(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::none:
      fillLocalDefaults();
      return;
    case DropFileKind::chainTxt:
      caller::readChainTxt();
      return;
    case DropFileKind::doorSys:
      caller::readDoorSys();
      return;
    case DropFileKind::dorinfo:
      caller::readDorinfo(kDorinfoNode);
      return;
  }
}

}  // namespace

std::string normaliseCommandLine(std::string_view raw) {
  size_t start = raw.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return common::upperCaseAscii(raw.substr(start));
}

DropFileKind dropFileKindOf(std::string_view commandLine) {
  DropFileKind kind = DropFileKind::none;
  if (commandLine.find("CHAIN.TXT") != std::string_view::npos) kind = DropFileKind::chainTxt;
  if (commandLine.find("DOOR.SYS") != std::string_view::npos) kind = DropFileKind::doorSys;
  if (commandLine.find("DORINFO1.DEF") != std::string_view::npos) kind = DropFileKind::dorinfo;
  return kind;
}

void fillLocalDefaults() {
  doorInfo.openSpeed = 0;
  doorInfo.localMode = kTrue;
  doorInfo.ansiCapable = kTrue;
  doorInfo.userName = "Mr. SysOp";
  doorInfo.secondsLeft = 3600;
  doorInfo.bbsName = "Harbor Station";
}

void settleLinkAfterReader(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::none:
      return;
    case DropFileKind::chainTxt:
    case DropFileKind::doorSys:
      doorInfo.openSpeed = doorInfo.portSpeed;
      if (doorInfo.connectSpeed == 0) {
        doorInfo.openSpeed = 0;
        doorInfo.localMode = kTrue;
      }
      if (doorInfo.portSpeed > 2400) doorInfo.flowControl = 3;
      return;
    case DropFileKind::dorinfo:
      doorInfo.openSpeed = doorInfo.connectSpeed;
      if (doorInfo.connectSpeed == 0) doorInfo.localMode = kTrue;
      return;
  }
}

void deriveSettings() {
  if (doorInfo.comPort == 0) doorInfo.comPort = 2;
  doorInfo.ansiEnabled = doorInfo.ansiCapable;
  doorInfo.doorTitle = kDoorTitle;
  doorInfo.directScreen = kTrue;
  doorInfo.statusLineOn = kTrue;
  doorInfo.serialPort = doorInfo.comPort;
  doorInfo.fossilMode = 0;
  doorInfo.errorMessage.clear();
  doorInfo.pausePromptText = kPauseBanner;
  doorInfo.parity = 0;
  doorInfo.dataBits = 8;
  doorInfo.portIrq = 0;
}

void runUnderErrorTrap(const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    // The trap: every failure alike, no message, no debug-log line, straight to the exit.
  }
  link::exitDoor();
}

void runDoor(std::string_view rawCommandLine) {
  // The platform first: a stop signal from now on ends the door the orderly way, and the sysop's
  // terminal shows the local screen.
  platform::installStopSignals();
  platform::setStopHandler(&link::stopDoor);
  platform::startConsole();
  doorInfo.statusForeground = 14;
  doorInfo.statusBackground = 1;
  runUnderErrorTrap([rawCommandLine] {
    platform::setCommandLine(rawCommandLine);
    std::string commandLine = normaliseCommandLine(rawCommandLine);
    DropFileKind kind = dropFileKindOf(commandLine);
    readDropFile(kind);
    settleLinkAfterReader(kind);
    deriveSettings();
    link::startLink();
    caller::drawStatusLine();
    runArenaDuel();
    caller::clearStatusLine();
  });
}

}  // namespace vk::game
