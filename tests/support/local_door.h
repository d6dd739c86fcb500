// The door's state as the start-up leaves it, for tests that run parts of the door in this
// process, and back to program start after them.
#pragma once

#include <cstdint>

namespace vk::testing {

/// The door info record and the console as the start-up leaves them in local mode.
void setUpLocalDoor();
/// The door info record and the console as the start-up leaves them for a caller on a serial
/// line at `speed` (colour on, the status line's row kept), before the link opens the line.
void setUpSerialCaller(int32_t speed);
/// Everything back to program start: the line closed, the record and the console reset.
void tearDownDoor();

}  // namespace vk::testing
