// Writing a whole buffer to a descriptor, for the platform's POSIX files.
#pragma once

#include <string_view>

namespace vk::platform {

/// Writes all of `bytes` to `fd` from where it stands, again after an interruption: 0 when all
/// went, else the system's error number (ENOSPC for a write that took nothing). For descriptors
/// that block; one that would block reports EAGAIN.
int writeAll(int fd, std::string_view bytes);

}  // namespace vk::platform
