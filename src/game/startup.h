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
  dorinfo = 3,   // DORINFO1.DEF
};

/// The command line as the door reads it: leading blanks dropped, a to z made upper case.
std::string normaliseCommandLine(std::string_view raw);

/// The drop-file kind named in a normalised command line. Three independent tests, each
/// overriding the ones before when it matches: "CHAIN.TXT", then "DOOR.SYS", then
/// "DORINFO1.DEF", anywhere in the text.
DropFileKind dropFileKindOf(std::string_view commandLine);

/// Local mode: no drop file, the sysop is the caller.
void fillLocalDefaults();

/// After a drop-file reader has filled the caller fields: the opening speed, local mode for a
/// caller at the console, and flow control above 2400 bit/s (CHAIN.TXT and DOOR.SYS only).
void settleLinkAfterReader(DropFileKind kind);

/// The port-number fallback, the colour switch and the fixed link and screen settings.
void deriveSettings();

/// Runs `body` under the error trap: a failure raised anywhere inside it, however deep, abandons
/// the rest, shows its reason on the local screen, writes it as one line to the debug log and
/// ends the door through `exitDoor` (status 0). Ends the door through `exitDoor` after a normal
/// return too. Never returns.
[[noreturn]] void runUnderErrorTrap(const std::function<void()>& body);

/// For `--help` or `--version` among the arguments: prints the usage or the version to standard
/// output and returns true; the door is not started. False for any other arguments.
bool answerInformationOption(const std::vector<std::string>& arguments);

/// The whole door for the arguments as one text (joined by single blanks). Never returns; the
/// program's exit status is 0 on every way out.
[[noreturn]] void runDoor(std::string_view rawCommandLine);

}  // namespace vk::game
