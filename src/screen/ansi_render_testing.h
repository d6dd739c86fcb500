// The local interpreter as tests start it.
#pragma once

#include "screen/ansi_render.h"

namespace vk::screen {

/// Back to the state at program start.
void resetAnsiScreenState();

}  // namespace vk::screen
