// The drop-file readers: each fills the caller fields of the door info record from the drop
// file of its kind in the current directory, whatever path the command line named. A missing
// file ends the door through the debug log; a file that ends early raises Failure.
#pragma once

#include <cstdint>
#include <string>

namespace vk::caller {

/// CHAIN.TXT, the first 31 lines.
void readChainTxt();

/// DOOR.SYS, the first 29 lines.
void readDoorSys();

/// DORINFOn.DEF for node `node`, the first 12 lines: DORINFO1.DEF to DORINFO9.DEF, DORINFO0.DEF
/// for node 10, DORINFOA.DEF for node 11 and on with letters.
void readDorinfo(int16_t node);

/// The name of node `node`'s DORINFOn.DEF.
std::string dorinfoName(int16_t node);

/// DOOR32.SYS, the first 11 lines: the line handed down (comm type and handle), the caller (the
/// alias, or the real name when the alias is empty), minutes left, emulation (ANSI from 1 on),
/// node number.
void readDoor32Sys();

}  // namespace vk::caller
