// The door info record as tests start it.
#pragma once

#include "caller/door_info.h"

namespace vk::caller {

/// Puts the record back to its state at program start.
void resetDoorInfo();

}  // namespace vk::caller
