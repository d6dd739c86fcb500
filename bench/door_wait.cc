// A door waiting at the pause prompt on a modem line: its processor time and wake-ups over a
// stretch of waiting, and the time from the caller hanging up to the door's end.
//
//   build/bench_door_wait PROBE [seconds] [hang-ups]     (defaults 10 and 50)
// PROBE is build/link_probe.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using vk::bench::Clock;
using vk::bench::percentile;
using vk::bench::usageOf;
using vk::bench::Usage;

struct Door {
  pid_t pid = -1;
  int caller = -1;
};

// Starts the probe at the pause prompt with its line on a new pseudo-terminal, and waits for
// the prompt to arrive.
Door start(const char* probe, const char* dir) {
  Door d;
  int lineSide = -1;
  char name[256];
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&d.caller, &lineSide, name, &raw, nullptr) != 0) std::exit(1);
  std::string link = std::string(dir) + "/COM2";
  unlink(link.c_str());
  (void)!symlink(name, link.c_str());
  d.pid = fork();
  if (d.pid == 0) {
    close(d.caller);
    close(lineSide);
    if (chdir(dir) != 0) _exit(1);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    execl(probe, probe, "idle", static_cast<char*>(nullptr));
    _exit(127);
  }
  size_t got = 0;
  char buf[256];
  while (got < 54) {
    pollfd p{d.caller, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) std::exit(2);
    ssize_t n = read(d.caller, buf, sizeof buf);
    if (n <= 0) std::exit(3);
    got += static_cast<size_t>(n);
  }
  close(lineSide);  // held until the door had the line: a line nobody holds reads as hung up
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROBE [seconds] [hang-ups]\n", argv[0]);
    return 1;
  }
  char* probe = realpath(argv[1], nullptr);
  if (!probe) return 1;
  double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
  int hangUps = argc > 3 ? std::atoi(argv[3]) : 50;
  char dir[] = "/tmp/vkarena-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;

  // Waiting: let it sit, then end it with SIGTERM and read its usage.
  Door d = start(probe, dir);
  usleep(100000);  // let it settle into the wait
  Usage before = usageOf(d.pid);
  auto t0 = Clock::now();
  usleep(static_cast<useconds_t>(seconds * 1e6));
  Usage after = usageOf(d.pid);
  double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  kill(d.pid, SIGTERM);
  int status = 0;
  waitpid(d.pid, &status, 0);
  close(d.caller);
  double cpu = after.cpu - before.cpu;
  long wakeUps = after.wakeUps - before.wakeUps;
  std::printf("waiting at the pause prompt for %.1f s: %.6f s cpu (%.5f %% of one core), "
              "%ld wake-ups (%.2f a second), exit status %d\n",
              wall, cpu, 100.0 * cpu / wall, wakeUps, static_cast<double>(wakeUps) / wall,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);

  // Hanging up: from the close of the caller's side to the door's end.
  std::vector<double> ms;
  for (int i = 0; i < hangUps; ++i) {
    Door h = start(probe, dir);
    usleep(20000);
    auto hungUpAt = Clock::now();
    close(h.caller);
    waitpid(h.pid, &status, 0);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - hungUpAt).count());
  }
  std::printf("hang-up to exit over %d runs: median %.3f ms, 99th percentile %.3f ms, "
              "worst %.3f ms\n",
              hangUps, percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0));
  std::string link = std::string(dir) + "/COM2";
  unlink(link.c_str());
  rmdir(dir);
  return 0;
}
