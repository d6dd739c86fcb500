// The system's clocks, as the door needs them.
#pragma once

#include <ctime>

namespace vk::platform {

/// Milliseconds of the system's coarse monotonic clock: no system call, a few milliseconds'
/// resolution, for what needs a cheap sense of time.
long coarseMillis();

/// `when` broken down in the local time zone.
std::tm localTimeOf(std::time_t when);

}  // namespace vk::platform
