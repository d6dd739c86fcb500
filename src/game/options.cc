#include "game/options.h"

#include <string_view>

#include "caller/drop_file_kinds.h"
#include "common/number.h"
#include "common/text.h"
#include "platform/installation.h"
#include "platform/line/line.h"

namespace vk::game {

namespace {

// The usage. What differs between systems is put in where it says so: the installed screens'
// directory at @SCREENS@, the documents at @MORE@, how a serial port is found at @PORTS@.
constexpr std::string_view kUsage =
    "Usage: vkarena [--dir DIR] [--stdio | --connect HOST:PORT] [--raw | --telnet]\n"
    "               [--utf8 | --charset auto] [--blank-255] [--idle MINUTES]\n"
    "               [--time-limit] [--lock-wait SECONDS] [DROPFILE]\n"
    "       vkarena --check [--dir DIR] [options] [DROPFILE]\n"
    "       vkarena --help | -h | --version\n"
    "\n"
    "vkarena is a door game for bulletin-board systems: an arena duel, played over\n"
    "the caller's line in ANSI colour and mirrored on the sysop's terminal.\n"
    "\n"
    "DROPFILE is the drop file the BBS wrote: DOOR32.SYS, DOOR.SYS, CHAIN.TXT,\n"
    "DORINFO1.DEF or DORINFOn.DEF, in any case. Without --dir the door reads it from\n"
    "its current directory, whatever path is given; with --dir from the path given.\n"
    "With no drop file the door runs in local mode at this terminal. Any other\n"
    "argument is refused.\n"
    "\n"
    "The line is the drop file's serial port, or the descriptor a DOOR32.SYS hands\n"
    "down, or:\n"
    "  --stdio              standard input and output (telnet when they are a TCP\n"
    "                       socket)\n"
    "  --connect HOST:PORT  a connection the door makes to the BBS (plain bytes); or\n"
    "  --connect PATH       to a Unix-domain socket there (a path with a /)\n"
    "  --raw, --telnet      no telnet, or telnet, whatever the line would have\n"
    "  --utf8, --cp437      the caller's terminal speaks UTF-8, or code page 437\n"
    "                       (the default)\n"
    "  --charset auto       ask the caller's terminal before the first screen (utf8,\n"
    "                       cp437: as --utf8, --cp437)\n"
    "  --blank-255          every byte 255 goes to the caller as a blank: for a BBS\n"
    "                       that relays to telnet without doubling it\n"
    "\n"
    "Other options:\n"
    "  --dir DIR            the node's directory, for the files below (one\n"
    "                       installation for every node)\n"
    "  --idle MINUTES       end a visit after MINUTES without a key from the caller\n"
    "  --time-limit         end a visit when the drop file's time runs out\n"
    "  --lock-wait SECONDS  how long the record's write-back waits while another\n"
    "                       program holds the record locked (default 30)\n"
    "  --check              report what a visit would meet, a line for each item,\n"
    "                       and change nothing\n"
    "  -TKW LIB             show the credit banner and end\n"
    "  --help, -h           this text;  --version  the version\n"
    "\n"
    "Files in the node's directory (the current one, or DIR):\n"
    "  node.dat          names the caller's record file (default node3.def)\n"
    "  node3.def         the character record, read and written back after the duel\n"
    "  vkarena1.ans  vkarena2.ans  ulose.ans  uwon.ans   the door's screens; a\n"
    "                    screen the node lacks is taken from\n"
    "                    @SCREENS@\n"
    "@PORTS@"
    "  DEBUG.MUL         a line for each failure, with its reason\n"
    "\n"
    "Every failure is named on standard error as well once the door has ended. The\n"
    "door always ends with exit status 0. More in @MORE@.\n";

}  // namespace

std::string usage() {
  std::string text(kUsage);
  auto put = [&text](std::string_view mark, const std::string& value) {
    size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
  };
  put("@SCREENS@", platform::installedScreenDirectory());
  put("@MORE@", platform::furtherReading());
  put("@PORTS@", platform::portFilesHelp());
  // What was put in may be long (an installation's paths): nothing runs past 80 columns.
  return common::wrapLines(text, 79);
}

std::string synopsis() {
  std::string_view text(kUsage);
  return std::string(text.substr(0, text.find("\n\n") + 1));
}

namespace {

bool isConnectAddress(std::string_view address) {
  size_t colon = address.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= address.size()) return false;
  std::string_view host = address.substr(0, colon), port = address.substr(colon + 1);
  if (host.front() == '[' && (host.size() < 3 || host.back() != ']')) return false;
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
  long n = std::stol(std::string(port));
  return n >= 1 && n <= 65535;
}

}  // namespace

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
      // Counted in whole seconds, as the debug log tells it: less than one is refused rather
      // than taken as none, or as a limit that fires at once.
      double minutes = 0;
      size_t used = common::scanDecimal(value, minutes);
      if ((used == 0 || used != value.size() || !(minutes * 60 >= 0.5) || minutes > 24 * 60) && o.error.empty()) {
        o.error = "--idle wants the minutes without a key, a number from 0.01 (a second) up to 1440";
      } else {
        o.idleMinutes = static_cast<double>(static_cast<long>(minutes * 60 + 0.5)) / 60;  // rounded by hand: no maths library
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
      o.charsetAuto = false;
    } else if (a == "--cp437") {
      o.utf8 = false;
      o.charsetAuto = false;
    } else if (withValue("--charset")) {
      if (value == "auto" || value == "utf8" || value == "cp437") {
        o.charsetAuto = value == "auto";
        o.utf8 = value == "utf8";
      } else if (o.error.empty()) {
        o.error = "--charset wants auto, utf8 or cp437";
      }
    } else if (a == "--blank-255") {
      o.blank255 = true;
    } else if (withValue("--connect")) {
      o.connect = value;
      if (o.connect.empty()) {
        if (o.error.empty()) o.error = "--connect wants HOST:PORT, or the path of a Unix-domain socket";
      } else if (!isConnectAddress(o.connect) && !platform::isSocketPath(o.connect) && o.error.empty()) {
        o.error = "--connect " + o.connect + " is no HOST:PORT, nor a socket's path (one with a /)";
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
    } else if (caller::isDropFileName(a)) {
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

}  // namespace vk::game
