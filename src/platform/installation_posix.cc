#include "platform/installation.h"

namespace vk::platform {

// Installed where the build said: share/vkarena and the documentation directory of the prefix.
std::string installedScreenDirectory() { return VK_SCREEN_DIR; }

std::string installedGuidePath() { return VK_DOC_DIR "/sysop-guide.md"; }

}  // namespace vk::platform
