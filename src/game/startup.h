// The door's start-up: one straight run from the command line to the exit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "caller/drop_file_kinds.h"
#include "game/options.h"

namespace vk::game {

/// With --dir: the node's directory becomes the current one, where node.dat, the record, the
/// screens, COMn and DEBUG.MUL are, and the drop file is read from the directory its argument
/// names (absolute, or relative to where the door was started; in any case of its name). Without
/// --dir nothing changes. False with the reason when the directory cannot be entered.
bool enterNodeDirectory(const DoorOptions& options, std::string& reason);

/// Where the chosen drop file is read: with --dir from the directory its argument names, else
/// from the current directory whatever path it names. With `lookOnly`, an empty file stays.
caller::DropFileSource dropFileSourceOf(const caller::DropFileChoice& choice, bool lookOnly = false);

/// Reads the chosen drop file (for none, local mode's caller: the sysop) and puts the door info
/// record's caller and link fields together from what it says. Raises what the reader raises,
/// Failure(dropFileMissing) for a drop file that is not there among it. With `handleIsTheCaller`
/// (LinePlan), a DOOR32.SYS of comm type 0 starts the link as comm type 2 does.
void takeDropFile(const caller::DropFileChoice& choice, bool lookOnly = false, bool handleIsTheCaller = false);

/// What the start-up finds of a DOOR32.SYS's handle before anything is shown: where the caller
/// is when the handle is no line of the door's.
struct LinePlan {
  bool onStandardStreams = false;  // the handle is refused, and the caller is on standard input
                                   // and output (a BBS that runs the door on a terminal)
  bool handleIsStandardStream = false;  // the handle is the door's own standard input or output
  bool handleIsTheCaller = false;  // comm type 0 (local) with no terminal to play at, while the
                                   // handle is a connected socket handed down (WWIV on Linux):
                                   // the caller is on it, as for comm type 2
  std::string note;                // for the debug log: what was found and done
};

/// Looks at the DOOR32.SYS that `options` name, if any, without changing anything: its handle is
/// refused (not what its comm type says) while standard input and output carry a caller, or it
/// is one of them. Both keep the sysop's terminal off the caller's line. A comm type 0 whose
/// handle is a caller's socket, where no terminal could play a local game, is that caller's.
LinePlan planLine(const DoorOptions& options);

/// Which line the link opens: standard input and output with --stdio (and by `plan`), a
/// connection with --connect, the descriptor a DOOR32.SYS hands down (comm type 1 or 2), else
/// the serial port. Telnet for the caller's own TCP connection (comm type 2; standard input on a
/// TCP socket) unless --raw, and wherever --telnet asks for it.
void chooseLine(caller::DropFileKind kind, const DoorOptions& options, const LinePlan& plan = {});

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
