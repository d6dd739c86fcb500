// What tests see of the line driver beyond its operations.
#pragma once

#include "platform/line/line.h"

namespace vk::platform {

/// Counts of driver calls: carrier looks, and bytes handed to sendByte (with a line or without).
struct DriverCounts {
  long carrierTests = 0;
  long sends = 0;
};
DriverCounts driverCounts();
void resetDriverCounts();

}  // namespace vk::platform
