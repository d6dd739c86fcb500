// The console's input handle, for the Windows wait.
#pragma once

#include <windows.h>

namespace vk::platform::terminal::system {

/// The console's input handle while the door reads its keys, else nullptr. Signalled while
/// input records wait.
HANDLE inputHandle();
/// True while keys read from the console wait for a readKeys with room for them: the console's
/// handle no longer tells of them, so the wait must not sleep on it.
bool keysKept();

}  // namespace vk::platform::terminal::system
