#include "game/startup.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "caller/door_info.h"
#include "caller/drop_file.h"
#include "caller/drop_file_readers.h"
#include "caller/status_line.h"
#include "common/failure.h"
#include "common/number.h"
#include "common/text.h"
#include "game/arena_duel.h"
#include "game/self_check.h"
#include "link/debug_log.h"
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

// The pause prompt's banner: shade and block characters of code page 437 around the words.
constexpr std::string_view kPauseBanner = "\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0";
constexpr std::string_view kDoorTitle = "VORTEX KEEP ARENA!!!";

// The usage. What differs between systems is put in where it says so: the installed screens'
// directory at @SCREENS@, the documents at @MORE@, how a serial port is found at @PORTS@.
constexpr std::string_view kUsage =
    "Usage: vkarena [--dir DIR] [--stdio | --connect HOST:PORT] [--raw | --telnet] [--utf8]\n"
    "               [--idle MINUTES] [--time-limit] [--lock-wait SECONDS] [DROPFILE]\n"
    "       vkarena --check [--dir DIR] [options] [DROPFILE]\n"
    "       vkarena --help | -h | --version\n"
    "\n"
    "vkarena is a door game for bulletin-board systems: an arena duel, played over the\n"
    "caller's line in ANSI colour and mirrored on the sysop's terminal.\n"
    "\n"
    "DROPFILE is the drop file the BBS wrote: DOOR32.SYS, DOOR.SYS, CHAIN.TXT, DORINFO1.DEF\n"
    "or DORINFOn.DEF, in any case. Without --dir the door reads it from its current\n"
    "directory, whatever path is given; with --dir from the path given. With no drop file\n"
    "the door runs in local mode at this terminal. Any other argument is refused.\n"
    "\n"
    "The line is the drop file's serial port, or the descriptor a DOOR32.SYS hands down, or:\n"
    "  --stdio              standard input and output (telnet when they are a TCP socket)\n"
    "  --connect HOST:PORT  a connection the door makes to the BBS (plain bytes)\n"
    "  --raw, --telnet      no telnet, or telnet, whatever the line would have\n"
    "  --utf8, --cp437      the caller's terminal speaks UTF-8, or code page 437 (the default)\n"
    "\n"
    "Other options:\n"
    "  --dir DIR            the node's directory, for the files below (one installation\n"
    "                       for every node)\n"
    "  --idle MINUTES       end a visit when the caller has pressed nothing that long\n"
    "  --time-limit         end a visit when the drop file's time runs out\n"    "  --lock-wait SECONDS  how long the record's write-back waits while another program\n"
    "                       holds the record locked (default 30)\n"
    "  --check              report what a visit would meet, a line for each item, and\n"
    "                       change nothing\n"
    "  -TKW LIB             show the credit banner and end\n"
    "  --help, -h           this text;  --version  the version\n"
    "\n"
    "Files in the node's directory (the current one, or DIR):\n"
    "  node.dat          names the caller's record file (default node3.def)\n"
    "  node3.def         the character record, read and written back after the duel\n"
    "  vkarena1.ans  vkarena2.ans  ulose.ans  uwon.ans   the door's screens; a screen\n"
    "                    the node lacks is taken from @SCREENS@\n"
    "@PORTS@"
    "  DEBUG.MUL         a line for each failure, with its reason\n"
    "\n"
    "Every failure is named on standard error as well once the door has ended. The door\n"
    "always ends with exit status 0. More in @MORE@.\n";

std::string usage() {
  std::string text(kUsage);
  auto put = [&text](std::string_view mark, const std::string& value) {
    size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
  };
  put("@SCREENS@", platform::installedScreenDirectory());
  put("@MORE@", platform::furtherReading());
  put("@PORTS@", platform::portFilesHelp());
  return text;
}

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
  if (doorInfo.portState != "OPEN" || isTrue(doorInfo.localMode)) return;
  if (platform::carrierLost() != 0) return;  // nobody left to tell
  link::sendToModem("\r\nThe arena is closed just now; the sysop has been told.\r\n");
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
    link::writeDebugLog();  // ends the door
  } catch (...) {
    // The log cannot be written: the reason stays on the screen, and the door still ends.
  }
}

// A drop file that is not there: its own line on the local screen and in the debug log.
void reportMissingDropFile(const std::string& message) {
  doorInfo.errorMessage = message;
  platform::writeLine(message);
  // "DOOR.SYS not found Error!": the file named where it was looked for.
  constexpr std::string_view kSuffix = " not found Error!";
  std::string name = message.ends_with(kSuffix) ? message.substr(0, message.size() - kSuffix.size()) : message;
  std::string path = caller::dropFilePath(name);
  link::tellSysop(path + " not found", /*here=*/path == name);
  try {
    link::writeDebugLog();  // ends the door
  } catch (const Failure& f) {
    reportFailure(f.what());  // the log cannot be written: that is the failure to report
  } catch (...) {
  }
}

}  // namespace

std::string normaliseCommandLine(std::string_view raw) {
  size_t start = raw.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return common::upperCaseAscii(raw.substr(start));
}

bool isDropFileName(std::string_view argument) {
  size_t slash = argument.find_last_of("/\\");
  std::string name = common::upperCaseAscii(slash == std::string_view::npos ? argument : argument.substr(slash + 1));
  if (name == "CHAIN.TXT" || name == "DOOR.SYS" || name == "DOOR32.SYS") return true;
  return name.size() == 12 && dorinfoNodeOf(name) != 0;
}

bool isConnectAddress(std::string_view address) {
  size_t colon = address.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= address.size()) return false;
  std::string_view host = address.substr(0, colon), port = address.substr(colon + 1);
  if (host.front() == '[' && (host.size() < 3 || host.back() != ']')) return false;
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
  long n = std::stol(std::string(port));
  return n >= 1 && n <= 65535;
}

DoorOptions parseOptions(const std::vector<std::string>& arguments) {
  DoorOptions o;
  bool banner = false;
  std::string notUnderstood;
  auto keep = [&o](const std::string& a) {
    if (!o.commandLine.empty()) o.commandLine += ' ';
    o.commandLine += a;
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    std::string upper = common::upperCaseAscii(a);
    // An option with a value, as "--name VALUE" or "--name=VALUE": true for it, with the value
    // (empty when none follows).
    std::string value;
    auto withValue = [&](std::string_view name) {
      if (a == name) {
        if (i + 1 < arguments.size()) value = arguments[++i];
        return true;
      }
      if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
        value = a.substr(name.size() + 1);
        return true;
      }
      return false;
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--check") {
      o.check = true;
    } else if (withValue("--dir")) {
      o.dir = value;
      if (o.dir.empty() && o.error.empty()) o.error = "--dir wants the node's directory";
    } else if (a == "--stdio") {
      o.stdio = true;
    } else if (a == "--raw") {
      o.raw = true;
    } else if (a == "--telnet") {
      o.telnet = true;
    } else if (withValue("--idle")) {
      double minutes = 0;
      size_t used = common::scanDecimal(value, minutes);
      if ((used == 0 || used != value.size() || !(minutes > 0) || minutes > 24 * 60) && o.error.empty()) {
        o.error = "--idle wants the minutes without a key, a number above 0 (up to 1440)";
      } else {
        o.idleMinutes = minutes;
      }
    } else if (withValue("--lock-wait")) {
      double seconds = 0;
      size_t used = common::scanDecimal(value, seconds);
      if ((used == 0 || used != value.size() || !(seconds > 0) || seconds > 600) && o.error.empty()) {
        o.error = "--lock-wait wants the seconds to wait for a locked record, a number above 0 (up to 600)";
      } else {
        o.lockWaitSeconds = seconds;
      }
    } else if (a == "--time-limit") {
      o.timeLimit = true;
    } else if (a == "--utf8") {
      o.utf8 = true;
    } else if (a == "--cp437") {
      o.utf8 = false;
    } else if (withValue("--connect")) {
      o.connect = value;
      if (o.connect.empty()) {
        if (o.error.empty()) o.error = "--connect wants HOST:PORT";
      } else if (!isConnectAddress(o.connect) && o.error.empty()) {
        o.error = "--connect " + o.connect + " is no HOST:PORT";
      }
    } else if (upper == "-TKW LIB") {
      keep(a);  // the credit banner, in one argument
      banner = true;
    } else if (upper == "-TKW" && i + 1 < arguments.size() &&
               common::upperCaseAscii(arguments[i + 1]) == "LIB") {
      keep(a);
      keep(arguments[++i]);
      banner = true;
    } else if (a.rfind("--", 0) == 0 && a.size() > 2) {
      if (o.error.empty()) o.error = "unknown option " + a;
    } else if (isDropFileName(a)) {
      keep(a);
      o.dropFiles.push_back(a);
    } else {
      keep(a);
      if (notUnderstood.empty()) {
        notUnderstood = (a.empty() ? std::string("an empty argument") : "\"" + a + "\"") +
                        " is neither an option nor a drop file the door reads (DOOR32.SYS, "
                        "DOOR.SYS, CHAIN.TXT, DORINFOn.DEF)";
      }
    }
  }
  // The credit banner's switch ends the door wherever it stands, before any game could start.
  if (o.error.empty() && !banner) o.error = notUnderstood;
  if (o.error.empty() && o.stdio && !o.connect.empty()) o.error = "--stdio and --connect name two lines";
  if (o.error.empty() && o.raw && o.telnet) o.error = "--raw and --telnet contradict each other";
  return o;
}

DropFileKind dropFileKindOf(std::string_view commandLine) {
  DropFileKind kind = DropFileKind::none;
  if (commandLine.find("CHAIN.TXT") != std::string_view::npos) kind = DropFileKind::chainTxt;
  if (commandLine.find("DOOR.SYS") != std::string_view::npos) kind = DropFileKind::doorSys;
  if (dorinfoNodeOf(commandLine) != 0) kind = DropFileKind::dorinfo;
  if (commandLine.find("DOOR32.SYS") != std::string_view::npos) kind = DropFileKind::door32;
  return kind;
}

int16_t dorinfoNodeOf(std::string_view commandLine) {
  if (commandLine.find("DORINFO1.DEF") != std::string_view::npos) return 1;
  for (size_t at = commandLine.find("DORINFO"); at != std::string_view::npos;
       at = commandLine.find("DORINFO", at + 1)) {
    std::string_view rest = commandLine.substr(at + 7);
    if (rest.size() < 5 || rest.substr(1, 4) != ".DEF") continue;
    char n = rest[0];
    if (n >= '2' && n <= '9') return static_cast<int16_t>(n - '0');
    if (n == '0') return 10;
    if (n >= 'A' && n <= 'Z') return static_cast<int16_t>(11 + (n - 'A'));
  }
  return 0;
}

std::string dropFileNameOf(DropFileKind kind, int16_t dorinfoNode) {
  switch (kind) {
    case DropFileKind::none: return {};
    case DropFileKind::chainTxt: return "CHAIN.TXT";
    case DropFileKind::doorSys: return "DOOR.SYS";
    case DropFileKind::door32: return "DOOR32.SYS";
    case DropFileKind::dorinfo: return caller::dorinfoName(dorinfoNode);
  }
  return {};
}

bool enterNodeDirectory(const DoorOptions& options, std::string& reason) {
  if (options.dir.empty()) return true;
  std::string commandLine = normaliseCommandLine(options.commandLine);
  std::string wanted = dropFileNameOf(dropFileKindOf(commandLine), dorinfoNodeOf(commandLine));
  std::string started = platform::currentDirectory();
  std::string from = started;
  for (auto a = options.dropFiles.rbegin(); a != options.dropFiles.rend(); ++a) {
    size_t slash = a->find_last_of("/\\");
    std::string base = slash == std::string::npos ? *a : a->substr(slash + 1);
    if (common::upperCaseAscii(base) != wanted) continue;
    if (slash == std::string::npos) break;  // a bare name: where the door was started
    std::string dir = a->substr(0, slash + 1);
    from = platform::absolutePath(dir);
    break;
  }
  if (!platform::enterDirectory(options.dir, reason)) return false;
  caller::readDropFilesFrom(from);
  return true;
}

void fillLocalDefaults() {
  doorInfo.openSpeed = 0;
  doorInfo.localMode = kTrue;
  doorInfo.ansiCapable = kTrue;
  doorInfo.userName = "Mr. SysOp";
  doorInfo.secondsLeft = 3600;
  doorInfo.bbsName = "Harbor Station";
}

void readDropFile(DropFileKind kind, int16_t dorinfoNode) {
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
      caller::readDorinfo(dorinfoNode);
      return;
    case DropFileKind::door32:
      caller::readDoor32Sys();
      return;
  }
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
    case DropFileKind::door32:
      // The line is open already: its speed only shows on the status line.
      doorInfo.openSpeed = doorInfo.connectSpeed;
      if (doorInfo.commType == 0) {
        doorInfo.openSpeed = 0;
        doorInfo.localMode = kTrue;
      }
      return;
  }
}

LinePlan planLine(const DoorOptions& options) {
  LinePlan plan;
  if (options.stdio || !options.connect.empty()) return plan;
  std::string commandLine = normaliseCommandLine(options.commandLine);
  if (dropFileKindOf(commandLine) != DropFileKind::door32) return plan;
  caller::DoorInfo saved = doorInfo;
  caller::lookAtDropFilesOnly(true);
  try {
    caller::readDoor32Sys();
  } catch (...) {
    doorInfo.commType = 0;  // the visit's own reading says what is wrong with the file
  }
  caller::lookAtDropFilesOnly(false);
  int16_t type = doorInfo.commType;
  platform::LineChoice handed;
  handed.kind = type == 1 ? platform::LineKind::inheritedDevice : platform::LineKind::inheritedSocket;
  handed.handle = doorInfo.commHandle;
  handed.handleText = doorInfo.commHandleText;
  doorInfo = saved;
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

void chooseLine(DropFileKind kind, const DoorOptions& options, const LinePlan& plan) {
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
  } else if (kind == DropFileKind::door32 && doorInfo.commType == 1) {
    line.kind = LineKind::inheritedDevice;
    line.handle = doorInfo.commHandle;
    line.handleText = doorInfo.commHandleText;
  } else if (kind == DropFileKind::door32 && doorInfo.commType == 2) {
    line.kind = LineKind::inheritedSocket;
    line.handle = doorInfo.commHandle;
    line.handleText = doorInfo.commHandleText;
    callersOwnTcp = true;
  }
  line.telnet = options.telnet || (callersOwnTcp && !options.raw);
  line.utf8 = options.utf8;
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
    if (f.kind() == FailureKind::dropFileMissing) {
      reportMissingDropFile(f.what());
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
    // would have the caller wait on a local one.
    std::string synopsis(kUsage.substr(0, kUsage.find("\n\n") + 1));
    std::fprintf(stderr, "vkarena: %s\n%s", options.error.c_str(), synopsis.c_str());
    std::exit(0);
  }
  if (options.help || options.version) {
    std::fputs(options.help ? usage().c_str() : "vkarena " VK_VERSION "\n", stdout);
    std::exit(0);
  }
  std::string reason;
  if (!enterNodeDirectory(options, reason)) {
    std::fprintf(stderr, "vkarena: the node's directory %s cannot be entered (%s)\n", options.dir.c_str(),
                 reason.c_str());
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
    std::string commandLine = normaliseCommandLine(options.commandLine);
    DropFileKind kind = dropFileKindOf(commandLine);
    readDropFile(kind, dorinfoNodeOf(commandLine));
    settleLinkAfterReader(kind);
    deriveSettings();
    chooseLine(kind, options, plan);
    link::startLink();
    int32_t allowed = doorInfo.secondsLeft > 0 ? doorInfo.secondsLeft : 0;
    link::limitVisit(static_cast<long>(options.idleMinutes * 60000.0),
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
