// The cost of a door waiting for a key: a line open on a pseudo-terminal, the door's poll-and-
// wait loop, nothing arriving. Prints the processor time used and the wake-ups (voluntary
// context switches) over the run.
//
//   build/bench_idle_wait [seconds]     (default 10)
#include <pty.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/console/console.h"
#include "platform/line/line.h"
#include "platform/wait/wait.h"

using namespace vk::platform;

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  char dir[] = "/tmp/vkarena-bench-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  int caller = -1, lineSide = -1;
  char name[256];
  if (openpty(&caller, &lineSide, name, nullptr, nullptr) != 0) return 1;
  (void)!symlink(name, "COM2");
  int16_t irq = 0;
  if (!openPort(2, irq, 8, 0, 38400, 3, 0).ok) return 1;
  setCarrierMode(1);

  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  auto start = std::chrono::steady_clock::now();
  auto end = start + std::chrono::duration<double>(seconds);
  long polls = 0;
  while (std::chrono::steady_clock::now() < end) {
    // The shape of the door's key wait: poll both keyboards, wait when nothing came.
    ++polls;
    if (!pollLocalKey().empty()) continue;
    if (carrierLost()) {
      std::printf("carrier lost\n");
      break;
    }
    if (byteWaiting()) {
      readByte();
      continue;
    }
    waitForInput(1000);
  }
  getrusage(RUSAGE_SELF, &after);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto usec = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
  double cpu = (usec(after.ru_utime) - usec(before.ru_utime) + usec(after.ru_stime) -
                usec(before.ru_stime)) / 1e6;
  long wakeups = after.ru_nvcsw - before.ru_nvcsw;
  std::printf("idle wait: %.1f s wall, %.6f s cpu (%.5f %% of one core), %ld wake-ups "
              "(%.2f a second), %ld polls\n",
              wall, cpu, 100.0 * cpu / wall, wakeups, static_cast<double>(wakeups) / wall, polls);
  closePort();
  unlink("COM2");
  rmdir(dir);
  return 0;
}
