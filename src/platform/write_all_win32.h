// Writing a whole buffer to a handle, for the platform's Windows files.
#pragma once

#include <windows.h>

#include <string_view>

namespace vk::platform {

/// Writes all of `bytes` to `handle` from where it stands: 0 when all went, else the system's
/// error code (ERROR_DISK_FULL for a write that took nothing). For handles that block.
DWORD writeAll(HANDLE handle, std::string_view bytes);

}  // namespace vk::platform
