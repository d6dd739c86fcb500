#include "platform/wait.h"

#include <malloc.h>
#include <poll.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/line/line.h"
#include "platform/stop.h"

namespace vk::platform {

namespace {

// Memory the door has freed goes back to the system before it waits: a node waits far more than
// it works, and every page it keeps is its own. A few times a second at most.
void releaseFreedMemory() {
  static long last = -1000;
  long now = coarseMillis();
  if (now - last < 250) return;
  last = now;
  malloc_trim(0);
}

}  // namespace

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
  releaseFreedMemory();
  // A hang-up or an error on any of them is reported whatever was asked, and wakes the wait.
  if (poll(fds, static_cast<nfds_t>(n), maxMillis) > 0 && line >= 0 &&
      fds[line].revents == POLLIN) {
    noteLineAlive();
  }
  drainStopWake();
  serviceStop();
}

}  // namespace vk::platform
