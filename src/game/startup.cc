#include "game/startup.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "caller/door_info.h"
#include "caller/drop_file.h"
#include "caller/drop_file_kinds.h"
#include "caller/status_line.h"
#include "common/cp437.h"
#include "common/failure.h"
#include "common/number.h"
#include "common/text.h"
#include "game/arena_duel.h"
#include "game/self_check.h"
#include "link/debug_log.h"
#include "link/keys.h"
#include "link/link.h"
#include "link/modem.h"
#include "platform/console/console.h"
#include "platform/file.h"
#include "platform/installation.h"
#include "platform/line/line.h"
#include "platform/program.h"
#include "platform/stop.h"

namespace vk::game {

using caller::doorInfo;

namespace {

// The directory a drop file named with a path is read from, with --dir; empty: the current one.
std::string dropFileDirectory;
// Where the last drop file was looked for, and the argument that named it, for the reason of
// one that is not there.
std::string dropFileLookedFor;
std::string dropFileNamedAs;

// The pause prompt's banner: shade and block characters of code page 437 around the words.
constexpr std::string_view kPauseBanner = "\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0";
constexpr std::string_view kDoorTitle = "VORTEX KEEP ARENA!!!";
// How long the caller's terminal has to answer the door's question of its character set.
constexpr int kCharsetAnswerMillis = 500;

// Local mode plays at the sysop's keyboard alone: without one no key can ever come.
void endWithoutLocalKeyboard() {
  std::fputs(platform::terminalCannotShowScreen()
                 ? "vkarena: local mode, and this terminal cannot show the game: the door ends (vkarena --help)\n"
                 : "vkarena: local mode, and no terminal to play at: the door ends (vkarena --help)\n",
             stderr);
  link::exitDoor();
}

// A caller on a line that is open hears why the call ends, in one plain line: nothing of the
// failure itself, which is the sysop's business.
void tellCaller() {
  if (!doorInfo.portOpen || isTrue(doorInfo.localMode)) return;
  if (platform::carrierLost() != 0) return;  // nobody left to tell
  link::sendToModem("\r\nThe arena is closed just now; the sysop has been told.\r\n");
}

// Writes the debug log, which ends the door. A log that cannot be written is told as well, on
// the local screen and after the reason on standard error: the failure that ended the door
// stays the one named first.
void writeDebugLogAfter(const std::string& reason, bool here) {
  try {
    link::writeDebugLog();
  } catch (const Failure& f) {
    platform::setColour(12);
    platform::writeLine(f.what());
    platform::setColour(7);
    link::tellSysop(reason + "; and " + f.what(), here);
  } catch (...) {
  }
}

// The reason on the local screen, where it stays after the end, and in the debug log.
void reportFailure(const std::string& reason) {
  try {
    platform::setColour(12);
    platform::writeLine("");
    platform::writeLine(reason);
    platform::setColour(7);
    link::tellSysop(reason);
    tellCaller();
    doorInfo.errorMessage = reason + "  ";
  } catch (...) {
    // The screen or the line failed: the log is still written, and the door still ends.
  }
  writeDebugLogAfter(reason, /*here=*/true);
}

// A drop file that is not there (or was empty, and is removed): its own line on the local
// screen and in the debug log, and where the sysop can read it, where it was looked for. A drop
// file named with a path that the door did not read there (no --dir) says so.
void reportMissingDropFile(const std::string& message, bool empty) {
  doorInfo.errorMessage = empty ? message + " (empty, and removed)" : message;
  platform::writeLine(doorInfo.errorMessage);
  // "DOOR.SYS not found Error!": the file named where it was looked for.
  constexpr std::string_view kSuffix = " not found Error!";
  std::string name = message.ends_with(kSuffix) ? message.substr(0, message.size() - kSuffix.size()) : message;
  std::string path = dropFileLookedFor.empty() ? name : dropFileLookedFor;
  std::string reason = path + (empty ? " was empty, and is removed" : " not found");
  bool here = path == name;
  if (here) reason += (empty ? " (in " : " in ") + platform::currentDirectory() + (empty ? ")" : "");
  size_t slash = dropFileNamedAs.find_last_of("/\\");
  if (slash != std::string::npos && dropFileDirectory.empty()) {
    reason += " (without --dir the door reads the drop file where it runs: for " + dropFileNamedAs +
              ", start it with --dir " + dropFileNamedAs.substr(0, slash == 0 ? 1 : slash) + ")";
  }
  link::tellSysop(reason, /*here=*/false);
  writeDebugLogAfter(reason, /*here=*/false);
}

}  // namespace

bool enterNodeDirectory(const DoorOptions& options, std::string& reason) {
  if (options.dir.empty()) return true;
  caller::DropFileChoice choice = caller::chooseDropFile(options.dropFiles);
  size_t slash = choice.argument.find_last_of("/\\");
  // A bare name: where the door was started.
  std::string from = slash == std::string::npos ? platform::currentDirectory()
                                                : platform::absolutePath(choice.argument.substr(0, slash + 1));
  if (!platform::enterDirectory(options.dir, reason)) return false;
  dropFileDirectory = from;
  return true;
}

caller::DropFileSource dropFileSourceOf(const caller::DropFileChoice& choice, bool lookOnly) {
  return caller::DropFileSource{choice.name, platform::pathInDirectory(dropFileDirectory, choice.name), lookOnly};
}

void takeDropFile(const caller::DropFileChoice& choice, bool lookOnly, bool handleIsTheCaller) {
  caller::DropFileSource source = dropFileSourceOf(choice, lookOnly);
  dropFileLookedFor = source.path;
  dropFileNamedAs = choice.argument;
  caller::DropFileContents says = caller::readDropFile(choice.kind, source);
  // The record keeps what the file says; the link starts as for the caller's socket.
  caller::DropFileContents asStarted = says;
  if (handleIsTheCaller && asStarted.commType == 0) asStarted.commType = 2;
  caller::fillDoorInfo(says, caller::linkStartFor(choice.kind, asStarted));
}

LinePlan planLine(const DoorOptions& options) {
  LinePlan plan;
  if (options.stdio || !options.connect.empty()) return plan;
  caller::DropFileChoice choice = caller::chooseDropFile(options.dropFiles);
  if (choice.kind != caller::DropFileKind::door32) return plan;
  caller::DropFileContents says;
  try {
    says = caller::readDropFile(choice.kind, dropFileSourceOf(choice, /*lookOnly=*/true));
  } catch (...) {
    return plan;  // the visit's own reading says what is wrong with the file
  }
  int16_t type = says.commType;
  platform::LineChoice handed;
  handed.kind = type == 1 ? platform::LineKind::inheritedDevice : platform::LineKind::inheritedSocket;
  handed.handle = says.commHandle;
  handed.handleText = says.commHandleText;
  if (type == 0) {
    // WWIV on Linux writes comm type 0 and hands the caller's socket down all the same. A
    // terminal to play at keeps it a local game; without one the socket is the caller's.
    bool cannotShow = false;
    if (platform::localKeyboardWouldBePresent(cannotShow) || !platform::handleMismatch(handed).empty()) return plan;
    plan.handleIsTheCaller = true;
    plan.handleIsStandardStream = platform::isStandardStream(handed.handle);
    plan.note = "DOOR32.SYS says comm type 0 (local), and there is no terminal to play at; handle " +
                handed.handleText + " is a connected socket the BBS handed down: the caller is on it, as for comm type 2";
    return plan;
  }
  if (type != 1 && type != 2) return plan;
  std::string mismatch = platform::handleMismatch(handed);
  if (mismatch.empty()) {
    plan.handleIsStandardStream = platform::isStandardStream(handed.handle);
    return plan;
  }
  if (!platform::standardStreamsCarryACaller()) return plan;
  plan.onStandardStreams = true;
  plan.note = "DOOR32.SYS handle " + handed.handleText + " is no " + (type == 1 ? "terminal" : "socket") +
              " (" + mismatch + "); the caller is on standard input and output";
  return plan;
}

void chooseLine(caller::DropFileKind kind, const DoorOptions& options, const LinePlan& plan) {
  using platform::LineKind;
  platform::LineChoice& line = doorInfo.line;
  line = platform::LineChoice{};
  bool callersOwnTcp = false;
  if (options.stdio || plan.onStandardStreams) {
    line.kind = LineKind::standardStreams;
    callersOwnTcp = platform::isTcpSocket(0);
  } else if (!options.connect.empty()) {
    line.kind = LineKind::connection;
    line.address = options.connect;  // the BBS's bridge has done telnet already
  } else if (kind == caller::DropFileKind::door32 && doorInfo.commType == 1) {
    line.kind = LineKind::inheritedDevice;
    line.handle = doorInfo.commHandle;
    line.handleText = doorInfo.commHandleText;
  } else if (kind == caller::DropFileKind::door32 &&
             (doorInfo.commType == 2 || (doorInfo.commType == 0 && plan.handleIsTheCaller))) {
    line.kind = LineKind::inheritedSocket;
    line.handle = doorInfo.commHandle;
    line.handleText = doorInfo.commHandleText;
    callersOwnTcp = true;
  }
  line.telnet = options.telnet || (callersOwnTcp && !options.raw);
  line.utf8 = options.utf8;
  line.blank255 = options.blank255;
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
    if (f.kind() == FailureKind::dropFileMissing || f.kind() == FailureKind::dropFileEmpty) {
      reportMissingDropFile(f.what(), f.kind() == FailureKind::dropFileEmpty);
    } else {
      reportFailure(f.what());
    }
  } catch (const std::exception& e) {
    reportFailure(std::string("the door failed: ") + e.what());
  } catch (...) {
    reportFailure("the door failed");
  }
  link::exitDoor();
}

void runDoor(const std::vector<std::string>& arguments) {
  // The stop signals first: from now on a stop ends the door the orderly way.
  platform::installStopSignals();
  platform::setStopHandler(&link::stopDoor);
  static const DoorOptions options = parseOptions(arguments);
  if (!options.error.empty()) {
    // A set-up that says something the door does not understand never starts a game: the BBS
    // would have the caller wait on a local one. A BBS that throws standard error away finds the
    // reason in the node's debug log.
    std::fprintf(stderr, "vkarena: %s\n%s", common::visibleText(options.error).c_str(), synopsis().c_str());
    link::noteInDebugLog(options.error, options.dir);
    std::exit(0);
  }
  if (options.help || options.version) {
    std::fputs(options.help ? usage().c_str() : "vkarena " VK_VERSION "\n", stdout);
    std::exit(0);
  }
  std::string reason;
  if (!enterNodeDirectory(options, reason)) {
    if (options.check) {
      reportDirectoryNotEntered(options.dir, reason);
      std::exit(0);
    }
    std::fprintf(stderr, "vkarena: the node's directory %s cannot be entered (%s)\n",
                 common::visibleText(options.dir).c_str(), reason.c_str());
    std::exit(0);
  }
  if (options.check) {
    runSelfCheck(options);
    std::exit(0);
  }
  // The sysop's terminal shows the local screen, but when standard output is the caller's line.
  static const LinePlan plan = planLine(options);
  platform::startConsole(/*useTerminal=*/!options.stdio && !plan.onStandardStreams &&
                         !plan.handleIsStandardStream);
  doorInfo.statusForeground = 14;
  doorInfo.statusBackground = 1;
  runUnderErrorTrap([] {
    platform::setCommandLine(options.commandLine);
    caller::DropFileChoice choice = caller::chooseDropFile(options.dropFiles);
    // The caller's line as far as the options tell it before the drop file is read: where
    // standard error is the caller's, nothing of the sysop's goes there, about the drop file
    // neither.
    chooseLine(choice.kind, options, plan);
    takeDropFile(choice, /*lookOnly=*/false, plan.handleIsTheCaller);
    deriveSettings();
    chooseLine(choice.kind, options, plan);
    link::startLink();
    if (options.charsetAuto && !isTrue(doorInfo.localMode)) {
      doorInfo.line.utf8 = link::callerSpeaksUtf8(kCharsetAnswerMillis);
      platform::setCallerUtf8(doorInfo.line.utf8);
    }
    int32_t allowed = doorInfo.secondsLeft > 0 ? doorInfo.secondsLeft : 0;
    link::limitVisit(static_cast<long>(options.idleMinutes * 60 + 0.5) * 1000,
                     options.timeLimit ? std::max<long>(1, static_cast<long>(allowed) * 1000) : 0);
    if (options.lockWaitSeconds > 0) setRecordLockWait(std::max<long>(1, static_cast<long>(options.lockWaitSeconds * 1000.0)));
    if (!plan.note.empty()) link::noteInDebugLog(plan.note);
    if (isTrue(doorInfo.localMode) && !platform::localKeyboardPresent()) endWithoutLocalKeyboard();
    caller::drawStatusLine();
    runArenaDuel();
    caller::clearStatusLine();
  });
}

}  // namespace vk::game
