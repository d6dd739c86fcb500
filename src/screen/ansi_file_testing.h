// What tests of the screen files change, and the door never does.
#pragma once

#include <string>

namespace vk::screen {

/// The shared screen directory from now on, in place of the installation's; empty: none.
void setSharedScreenDirForTesting(std::string directory);

}  // namespace vk::screen
