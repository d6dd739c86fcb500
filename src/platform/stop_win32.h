// The stop request's event, for the Windows waits: the console's control handler sets it.
#pragma once

#include <windows.h>

namespace vk::platform {

/// An event (manual reset) that is set when a stop is requested; nullptr before
/// installStopSignals. drainStopWake resets it.
HANDLE stopWakeEvent();

/// Records that the console window changed size (takeResizeRequest reports it once).
void noteResize();

}  // namespace vk::platform
