// The door's command line: the options, the drop files it names, and the usage that tells them.
#pragma once

#include <string>
#include <vector>

namespace vk::game {

/// What the command line asks for beside the drop file.
struct DoorOptions {
  bool help = false;     // --help: the usage, no game
  bool version = false;  // --version: the version, no game
  bool check = false;    // --check: the self-check, no game
  bool stdio = false;    // --stdio: standard input and output are the line
  std::string connect;   // --connect HOST:PORT or PATH: the door connects to the BBS, and that is the line
  bool raw = false;      // --raw: no telnet where it would be assumed
  bool telnet = false;   // --telnet: telnet where it would not be assumed
  bool utf8 = false;     // --utf8: the caller's terminal speaks UTF-8 (--cp437, the default: not)
  bool charsetAuto = false;  // --charset auto: the caller's terminal is asked before the first screen
  bool blank255 = false;  // --blank-255: every byte 255 goes to the caller as a blank
  double idleMinutes = 0;  // --idle N: the visit ends after N minutes without a key; 0: never
  bool timeLimit = false;  // --time-limit: the visit ends when the drop file's time runs out
  double lockWaitSeconds = 0;  // --lock-wait N: the write-back waits N seconds for a locked
                              // record; 0: the door's own bound
  std::string dir;       // --dir DIR: the node's directory, where all but the drop file is
  std::string commandLine;  // the other arguments, joined by single blanks
  std::vector<std::string> dropFiles;  // the arguments that name drop files, as given
  std::string error;        // what is wrong with the options, empty when nothing
};

/// The options among the arguments, in any order, each that takes a value as "--name VALUE" or
/// "--name=VALUE": those the usage names. The credit banner's "-TKW LIB" (in any case, one
/// argument or two) and the names of drop files the door reads (in any directory and case) go to
/// the command line. Anything else is an error: an unknown option, a value out of its range, an
/// address that is no HOST:PORT, an argument that names no drop file, two options that
/// contradict each other.
DoorOptions parseOptions(const std::vector<std::string>& arguments);

/// The usage, as --help prints it, with what differs between systems put in.
std::string usage();

/// Its first lines: how the door is started, as a mistyped set-up is told.
std::string synopsis();

}  // namespace vk::game
