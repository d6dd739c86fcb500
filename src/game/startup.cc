#include "game/startup.h"

#include <cstdio>
#include <exception>

#include "caller/door_info.h"
#include "caller/drop_file_readers.h"
#include "caller/status_line.h"
#include "common/failure.h"
#include "common/text.h"
#include "game/arena_duel.h"
#include "link/debug_log.h"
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

constexpr std::string_view kUsage =
    "Usage: vkarena [DROPFILE]\n"
    "       vkarena --help | --version\n"
    "\n"
    "vkarena is a door game for bulletin-board systems: an arena duel, played over the\n"
    "caller's line in ANSI colour and mirrored on the sysop's terminal.\n"
    "\n"
    "DROPFILE is the drop file the BBS wrote: CHAIN.TXT, DOOR.SYS or DORINFO1.DEF. Its name\n"
    "only chooses the reader; the door reads it from its current directory, in any case.\n"
    "With no drop file the door runs in local mode at this terminal.\n"
    "\n"
    "Files in the current directory:\n"
    "  node.dat          names the caller's record file (default node3.def)\n"
    "  node3.def         the character record, read and written back after the duel\n"
    "  vkarena1.ans  vkarena2.ans  ulose.ans  uwon.ans   the door's screens\n"
    "  COMn              the serial line of port n: a link to the device\n"
    "                    (without one, port n is /dev/ttyS<n-1>)\n"
    "  DEBUG.MUL         a line for each failure, with its reason\n"
    "\n"
    "The door always ends with exit status 0. More in README.md beside its sources.\n";

// Local mode plays at the sysop's keyboard alone: without one no key can ever come.
void endWithoutLocalKeyboard() {
  std::fputs("vkarena: local mode, and no terminal to play at: the door ends (vkarena --help)\n",
             stderr);
  link::exitDoor();
}

// The reason on the local screen, where it stays after the end, and in the debug log.
void reportFailure(const std::string& reason) {
  try {
    platform::setColour(12);
    platform::writeLine("");
    platform::writeLine(reason);
    platform::setColour(7);
    doorInfo.errorMessage = reason + "  ";
    link::writeDebugLog();  // ends the door
  } catch (...) {
    // The log cannot be written: the reason stays on the screen, and the door still ends.
  }
}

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
  } catch (const Failure& f) {
    reportFailure(f.what());
  } catch (const std::exception& e) {
    reportFailure(std::string("the door failed: ") + e.what());
  } catch (...) {
    reportFailure("the door failed");
  }
  link::exitDoor();
}

bool answerInformationOption(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments) {
    if (a == "--help") {
      std::fputs(kUsage.data(), stdout);
      return true;
    }
    if (a == "--version") {
      std::fputs("vkarena " VK_VERSION "\n", stdout);
      return true;
    }
  }
  return false;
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
    if (isTrue(doorInfo.localMode) && !platform::localKeyboardPresent()) endWithoutLocalKeyboard();
    caller::drawStatusLine();
    runArenaDuel();
    caller::clearStatusLine();
  });
}

}  // namespace vk::game
