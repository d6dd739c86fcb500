// What the one wait needs of the line on Windows.
#pragma once

#include <windows.h>

namespace vk::platform::lines {

/// The handle to wait on for the line (nullptr: none), `ready` when something is there already
/// (bytes, or the far end gone) and the wait must not block, and how long the wait may last
/// before the line wants another look (INFINITE: as long as it likes).
HANDLE prepareLineWait(bool& ready, DWORD& pollMillis);

}  // namespace vk::platform::lines
