// The drop-file readers: each fills the caller fields of the door info record from the drop
// file of its kind in the current directory, whatever path the command line named. A missing
// file ends the door through the debug log; a file that ends early raises Failure.
#pragma once

#include <cstdint>

namespace vk::caller {

/// CHAIN.TXT, the first 31 lines.
void readChainTxt();

/// DOOR.SYS, the first 29 lines.
void readDoorSys();

/// DORINFOn.DEF for node `node`, the first 12 lines.
void readDorinfo(int16_t node);

}  // namespace vk::caller
