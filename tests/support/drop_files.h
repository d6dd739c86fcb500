// Drop files as BBS packages write them, whole, for tests.
#pragma once

#include <string>
#include <vector>

namespace vk::testing {

/// The 52 lines of a DOOR.SYS: a caller on COM2 at 38400 bit/s through a 115200 bit/s port.
std::vector<std::string> doorSysLines();
/// The 31 lines of a WWIV-style CHAIN.TXT for the same caller.
std::vector<std::string> chainTxtLines();
/// The 13 lines of a DORINFO1.DEF for the same caller.
std::vector<std::string> dorinfoLines();

/// The 11 lines of a DOOR32.SYS for the same caller on a telnet socket handed down as descriptor 5.
std::vector<std::string> door32Lines();

/// The lines joined, each ended by `end`.
std::string joinLines(const std::vector<std::string>& lines, const std::string& end = "\r\n");

}  // namespace vk::testing
