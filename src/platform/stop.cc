#include "platform/stop.h"
#include "platform/stop_testing.h"

#include "platform/program.h"

namespace vk::platform {

namespace {

void (*stopHandler)() = nullptr;

}  // namespace

void setStopHandler(void (*handler)()) { stopHandler = handler; }

void serviceStop() {
  if (!stopRequested()) return;
  clearStopRequest();
  if (stopHandler) {
    auto handler = stopHandler;
    stopHandler = nullptr;  // served once: the handler's own steps may come back here
    handler();
  }
  endProgram();
}

}  // namespace vk::platform
