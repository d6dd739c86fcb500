// What tests see of the line driver beyond its operations.
#pragma once

#include <string>

#include "platform/line/line.h"

namespace vk::platform {

/// Counts of driver calls: carrier looks, bytes handed to sendByte (with a line or without), and
/// the reads the driver asked of the line's descriptor.
struct DriverCounts {
  long carrierTests = 0;
  long sends = 0;
  long reads = 0;
};
DriverCounts driverCounts();
void resetDriverCounts();
/// While no port is open, the bytes sendByte is handed go to `sink` (nullptr: into the void), so
/// that a test can see what a caller would get without a line.
void captureSendsWithoutPort(std::string* sink);

/// A line in memory, for tests of what the door sends and reads on every system: once open,
/// what goes out to the caller is appended to `sent`, what the door reads is taken from the
/// front of `keys`, and with `gone` the far end has gone.
struct MemoryLine {
  std::string sent;
  std::string keys;
  bool gone = false;
};
/// Opens `memory` as the door's line (closing the one that is open), speaking telnet or not;
/// closePort lets go of it.
void openMemoryLine(MemoryLine& memory, bool telnet = false);

}  // namespace vk::platform
