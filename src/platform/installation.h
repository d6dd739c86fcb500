// Where the door's installed files are: the screens every node shares, and the sysop's guide.
#pragma once

#include <string>

namespace vk::platform {

/// The directory of the installed screens, which a node's directory need not hold.
std::string installedScreenDirectory();

/// Where the usage sends a sysop for more: the installed documents, in words that end the
/// usage's "More in ..." sentence.
std::string furtherReading();

}  // namespace vk::platform
