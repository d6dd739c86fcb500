// The door's start-up: one straight run from the command line to the exit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vk::game {

/// Which drop file the BBS handed over.
enum class DropFileKind : int16_t {
  none = 0,      // local mode: the sysop plays at the console
  chainTxt = 1,  // CHAIN.TXT
  doorSys = 2,   // DOOR.SYS
  dorinfo = 3,   // DORINFO1.DEF, or DORINFOn.DEF for node n
  door32 = 4,    // DOOR32.SYS
};

/// What the command line asks for beside the drop file.
struct DoorOptions {
  bool help = false;     // --help: the usage, no game
  bool version = false;  // --version: the version, no game
  bool check = false;    // --check: the self-check, no game
  bool stdio = false;    // --stdio: standard input and output are the line
  std::string connect;   // --connect HOST:PORT: the door connects to the BBS, and that is the line
  bool raw = false;      // --raw: no telnet where it would be assumed
  bool telnet = false;   // --telnet: telnet where it would not be assumed
  bool utf8 = false;     // --utf8: the caller's terminal speaks UTF-8 (--cp437, the default: not)
  double idleMinutes = 0;  // --idle N: the visit ends after N minutes without a key; 0: never
  bool timeLimit = false;  // --time-limit: the visit ends when the drop file's time runs out
  double lockWaitSeconds = 0;  // --lock-wait N: the write-back waits N seconds for a locked
                              // record; 0: the door's own bound
  std::string dir;       // --dir DIR: the node's directory, where all but the drop file is
  std::string commandLine;  // the other arguments, joined by single blanks
  std::vector<std::string> dropFiles;  // the arguments that name drop files, as given
  std::string error;        // what is wrong with the options, empty when nothing
};

/// The options among the arguments: "--stdio", "--connect HOST:PORT" (or "--connect=HOST:PORT"),
/// "--raw", "--telnet", "--help" (or "-h") and "--version", in any order. The credit banner's
/// "-TKW LIB" (in any case, one argument or two) and the names of drop files the door reads (in
/// any directory and case) go to the command line. Anything else is an error: an unknown
/// option, an address that is no HOST:PORT, an argument that names no drop file.
DoorOptions parseOptions(const std::vector<std::string>& arguments);

/// True when the argument's last part names a drop file the door reads: CHAIN.TXT, DOOR.SYS,
/// DOOR32.SYS or a DORINFOn.DEF, in any case.
bool isDropFileName(std::string_view argument);

/// The command line as the door reads it: leading blanks dropped, a to z made upper case.
std::string normaliseCommandLine(std::string_view raw);

/// The drop-file kind named in a normalised command line. Independent tests, each overriding the
/// ones before when it matches: "CHAIN.TXT", then "DOOR.SYS", then a DORINFOn.DEF, then
/// "DOOR32.SYS", anywhere in the text.
DropFileKind dropFileKindOf(std::string_view commandLine);

/// The node of the DORINFOn.DEF named in a normalised command line: 1 for DORINFO1.DEF, else
/// the first DORINFOn.DEF's n: 2 to 9, 0 for node 10, A for 11, B for 12 and on. 0 when none.
int16_t dorinfoNodeOf(std::string_view commandLine);

/// The drop file a reader of `kind` reads ("DOOR.SYS", "DORINFO3.DEF" for node 3); empty for none.
std::string dropFileNameOf(DropFileKind kind, int16_t dorinfoNode);

/// With --dir: the node's directory becomes the current one, where node.dat, the record, the
/// screens, COMn and DEBUG.MUL are, and the drop file is read from the directory its argument
/// names (absolute, or relative to where the door was started; in any case of its name). Without
/// --dir nothing changes. False with the reason when the directory cannot be entered.
bool enterNodeDirectory(const DoorOptions& options, std::string& reason);

/// Local mode: no drop file, the sysop is the caller.
void fillLocalDefaults();

/// Fills the door info record from the drop file of `kind` (DORINFOn.DEF of `dorinfoNode`), or
/// with the local-mode defaults for none. Raises what the reader raises, Failure(dropFileMissing)
/// for a drop file that is not there among it.
void readDropFile(DropFileKind kind, int16_t dorinfoNode);

/// After a drop-file reader has filled the caller fields: the opening speed, local mode for a
/// caller at the console, and flow control above 2400 bit/s (CHAIN.TXT and DOOR.SYS only).
void settleLinkAfterReader(DropFileKind kind);

/// What the start-up finds of a DOOR32.SYS's handle before anything is shown: where the caller
/// is when the handle is no line of the door's.
struct LinePlan {
  bool onStandardStreams = false;  // the handle is refused, and the caller is on standard input
                                   // and output (a BBS that runs the door on a terminal)
  bool handleIsStandardStream = false;  // the handle is the door's own standard input or output
  std::string note;                // for the debug log: what was found and done
};

/// Looks at the DOOR32.SYS that `options` name, if any, without changing anything: its handle is
/// refused (not what its comm type says) while standard input and output carry a caller, or it
/// is one of them. Both keep the sysop's terminal off the caller's line.
LinePlan planLine(const DoorOptions& options);

/// Which line the link opens: standard input and output with --stdio (and by `plan`), a
/// connection with --connect, the descriptor a DOOR32.SYS hands down (comm type 1 or 2), else
/// the serial port. Telnet for the caller's own TCP connection (comm type 2; standard input on a
/// TCP socket) unless --raw, and wherever --telnet asks for it.
void chooseLine(DropFileKind kind, const DoorOptions& options, const LinePlan& plan = {});

/// The port-number fallback, the colour switch and the fixed link and screen settings.
void deriveSettings();

/// Runs `body` under the error trap: a failure raised anywhere inside it, however deep, abandons
/// the rest, shows its reason on the local screen, writes it as one line to the debug log and
/// ends the door through `exitDoor` (status 0). Ends the door through `exitDoor` after a normal
/// return too. Never returns.
[[noreturn]] void runUnderErrorTrap(const std::function<void()>& body);

/// The whole door for the program's arguments. With --help or --version only prints the usage
/// or the version to standard output; with options in error says so on standard error. Never
/// returns; the program's exit status is 0 on every way out.
[[noreturn]] void runDoor(const std::vector<std::string>& arguments);

}  // namespace vk::game
