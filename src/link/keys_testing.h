// Key input as tests start it.
#pragma once

#include "link/keys.h"

namespace vk::link {

/// Drops bytes taken from the line that were not handed out yet.
void forgetTakenBytes();

}  // namespace vk::link
