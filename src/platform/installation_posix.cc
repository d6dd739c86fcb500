#include "platform/installation.h"

namespace vk::platform {

// Installed where the build said: share/vkarena and the documentation directory of the prefix.
std::string installedScreenDirectory() { return VK_SCREEN_DIR; }

std::string furtherReading() {
  return "the manual page vkarena(6) and the sysop's guide, " VK_DOC_DIR "/sysop-guide.md";
}

}  // namespace vk::platform
