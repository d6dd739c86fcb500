#include "platform/stop.h"
#include "platform/stop_testing.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace vk::platform {

namespace {

volatile sig_atomic_t requested = 0;
volatile sig_atomic_t resized = 0;
int wakePipe[2] = {-1, -1};

void wake() {
  if (wakePipe[1] >= 0) {
    char b = 1;
    ssize_t ignored = write(wakePipe[1], &b, 1);
    (void)ignored;
  }
}

void onStop(int) {
  int saved = errno;
  requested = 1;
  wake();
  errno = saved;
}

void onResize(int) {
  int saved = errno;
  resized = 1;
  wake();
  errno = saved;
}

}  // namespace

void installStopSignals() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked wait returns at once
  sa.sa_handler = onStop;
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(sig, &sa, nullptr);
  sa.sa_handler = onResize;
  sigaction(SIGWINCH, &sa, nullptr);
  // A write past the limit on the size of files that a BBS may set fails with its reason
  // instead of killing the door.
  for (int sig : {SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ}) signal(sig, SIG_IGN);
  // A BBS may start the door with these blocked: one that came meanwhile is served now.
  sigset_t mine;
  sigemptyset(&mine);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH}) sigaddset(&mine, sig);
  sigprocmask(SIG_UNBLOCK, &mine, nullptr);
}

bool stopRequested() { return requested != 0; }

int stopWakeFd() { return wakePipe[0]; }

void drainStopWake() {
  char buf[64];
  if (wakePipe[0] >= 0) {
    while (read(wakePipe[0], buf, sizeof buf) > 0) {
    }
  }
}

bool takeResizeRequest() {
  if (!resized) return false;
  resized = 0;
  return true;
}

void clearStopRequest() {
  requested = 0;
  drainStopWake();
}

}  // namespace vk::platform
