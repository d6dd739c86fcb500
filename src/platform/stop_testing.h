// A stop request that a test forgets.
#pragma once

#include "platform/stop.h"

namespace vk::platform {

/// Forgets a request.
void clearStopRequest();

}  // namespace vk::platform
