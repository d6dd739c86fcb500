#include "platform/wait/wait.h"

#include <poll.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/line/line.h"
#include "platform/posix_extras.h"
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
  extras::giveBackFreedMemory();
}

}  // namespace

void waitForInput(int maxMillis) {
  serviceStop();
  flushLineOutput();
  refreshConsole();
  if (localKeyWaiting()) return;
  pollfd fds[5];
  int n = 0;
  auto watch = [&](int fd, short events) {
    if (fd < 0) return -1;
    fds[n] = pollfd{fd, events, 0};
    return n++;
  };
  int keyboard = watch(localInputFd(), POLLIN);
  int line = watch(lineFd(), POLLIN);
  int stop = watch(stopWakeFd(), POLLIN);
  // A line that leaves by standard output: its reader going away wakes the wait as well.
  watch(lineOutFd(), 0);
  // A sysop's terminal that took only part of the last screen: the rest goes when it can.
  watch(localOutputWaitingFd(), POLLOUT);
  releaseFreedMemory();
  // A hang-up or an error on any of them is reported whatever was asked, and wakes the wait.
  int woke = poll(fds, static_cast<nfds_t>(n), maxMillis);
  // What poll found is what gets read: the line, the keyboard and the stop pipe are each read
  // only when it reported them (input, a hang-up, an error), and a wait that a signal broke off
  // found out nothing, so each is read. A key the wait did not report costs no system call.
  auto reported = [&](int i) { return woke < 0 || fds[i].revents != 0; };
  if (line >= 0) {
    noteLineWait(reported(line));
    if (woke > 0 && fds[line].revents == POLLIN) noteLineAlive();
  }
  if (keyboard >= 0) noteLocalKeysWait(reported(keyboard));
  if (stop >= 0 && reported(stop)) drainStopWake();
  serviceStop();
}

}  // namespace vk::platform
