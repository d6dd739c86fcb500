#include "platform/wait.h"

#include <poll.h>

#include <cerrno>

#include "platform/console.h"
#include "platform/serial_port.h"
#include "platform/stop.h"

namespace vk::platform {

void waitForInput(int maxMillis) {
  serviceStop();
  flushLineOutput();
  refreshConsole();
  if (localKeyWaiting()) return;
  pollfd fds[3];
  int n = 0;
  for (int fd : {localInputFd(), lineFd(), stopWakeFd()}) {
    if (fd >= 0) fds[n++] = pollfd{fd, POLLIN, 0};
  }
  // A hang-up or an error on any of them is reported whatever was asked, and wakes the wait.
  int r = poll(fds, static_cast<nfds_t>(n), maxMillis);
  (void)r;
  serviceStop();
}

}  // namespace vk::platform
