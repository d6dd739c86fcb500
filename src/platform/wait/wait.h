// Waiting for the next thing to happen, without burning the processor.
#pragma once

namespace vk::platform {

/// Blocks until the local keyboard or the modem line has input, the line hangs up, a stop is
/// requested, or `maxMillis` pass (a safety bound). Draws the local screen and sends what waits
/// for the line first. Returns at once when a queued local key is waiting. Key-wait loops call
/// it between empty polls.
void waitForInput(int maxMillis = 1000);

}  // namespace vk::platform
