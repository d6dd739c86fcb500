// The console's input handle, for the Windows wait.
#pragma once

#include <windows.h>

namespace vk::platform::terminal::system {

/// The console's input handle while the door reads its keys, else nullptr. Signalled while
/// input records wait.
HANDLE inputHandle();

}  // namespace vk::platform::terminal::system
