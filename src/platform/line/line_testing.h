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

}  // namespace vk::platform
