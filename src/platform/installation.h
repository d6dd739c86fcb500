// Where the door's installed files are: the screens every node shares, and the sysop's guide.
#pragma once

#include <string>

namespace vk::platform {

/// The directory of the installed screens, which a node's directory need not hold.
std::string installedScreenDirectory();

/// The path of the installed sysop's guide.
std::string installedGuidePath();

}  // namespace vk::platform
