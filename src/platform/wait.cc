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
  pollfd fds[5];
  int n = 0, line = -1;
  for (int fd : {localInputFd(), lineFd(), stopWakeFd()}) {
    if (fd < 0) continue;
    if (fd == lineFd()) line = n;
    fds[n++] = pollfd{fd, POLLIN, 0};
  }
  // A line that leaves by standard output: its reader going away wakes the wait as well.
  if (int fd = lineOutFd(); fd >= 0) fds[n++] = pollfd{fd, 0, 0};
  // A sysop's terminal that took only part of the last screen: the rest goes when it can.
  if (int fd = localOutputWaitingFd(); fd >= 0) fds[n++] = pollfd{fd, POLLOUT, 0};
  // A hang-up or an error on any of them is reported whatever was asked, and wakes the wait.
  if (poll(fds, static_cast<nfds_t>(n), maxMillis) > 0 && line >= 0 &&
      fds[line].revents == POLLIN) {
    noteLineAlive();
  }
  drainStopWake();
  serviceStop();
}

}  // namespace vk::platform
