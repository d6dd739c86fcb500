#include "platform/stop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/program.h"

namespace vk::platform {

namespace {

volatile sig_atomic_t requested = 0;
int wakePipe[2] = {-1, -1};
void (*stopHandler)() = nullptr;

void onSignal(int) {
  int saved = errno;
  requested = 1;
  if (wakePipe[1] >= 0) {
    char b = 1;
    ssize_t ignored = write(wakePipe[1], &b, 1);
    (void)ignored;
  }
  errno = saved;
}

}  // namespace

void installStopSignals() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked wait returns at once
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void setStopHandler(void (*handler)()) { stopHandler = handler; }

bool stopRequested() { return requested != 0; }

int stopWakeFd() { return wakePipe[0]; }

void clearStopRequest() {
  requested = 0;
  char buf[64];
  if (wakePipe[0] >= 0) {
    while (read(wakePipe[0], buf, sizeof buf) > 0) {
    }
  }
}

void serviceStop() {
  if (!requested) return;
  clearStopRequest();
  if (stopHandler) {
    auto handler = stopHandler;
    stopHandler = nullptr;  // served once: the handler's own steps may come back here
    handler();
  }
  endProgram();
}

}  // namespace vk::platform
