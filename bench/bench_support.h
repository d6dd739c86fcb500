// What the benchmarks share: timing, files, a running process's processor time, wake-ups and
// memory from /proc, and where the programs under test run.
#pragma once

#include <sched.h>
#include <stdlib.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace vk::bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

/// Processor time (seconds) and voluntary context switches of a running process so far.
struct Usage {
  double cpu = 0;
  long wakeUps = 0;
};

inline Usage usageOf(pid_t pid) {
  Usage u;
  std::string base = "/proc/" + std::to_string(pid);
  std::ifstream sched(base + "/schedstat");
  unsigned long long ns = 0;
  if (sched >> ns) u.cpu = static_cast<double>(ns) / 1e9;
  std::ifstream status(base + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakeUps = std::atol(line.c_str() + 24);
  }
  return u;
}

/// The value of a "Name: value kB" line of a /proc file of the process; 0 when none.
inline long procKilobytes(pid_t pid, const char* file, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + name.size());
  }
  return 0;
}

inline double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

/// Runs the calling process on processor `cpu` alone; -1 leaves it where it may run.
inline void pinTo(int cpu) {
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

/// The processor the programs under test share and the one the caller's side runs on: the last
/// two this process may use (-1 each when it has fewer). The caller's side, this process, is
/// moved to its own. Both programs on one and the same processor, woken from the other: each key
/// reaches its program the same way, and neither is spared or charged a move between
/// processors, or a processor in a deeper sleep, by the luck of where the system put it.
struct Places {
  int programs = -1, caller = -1;
};

inline Places choosePlaces() {
  Places places;
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return places;
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
  }
  if (cpus.size() < 2) return places;
  places.programs = cpus[cpus.size() - 1];
  places.caller = cpus[cpus.size() - 2];
  pinTo(places.caller);
  return places;
}

/// Each path named from the root, for programs started elsewhere (a path that does not resolve
/// stays as it is).
inline void makeAbsolute(std::initializer_list<std::string*> paths) {
  for (std::string* p : paths) {
    if (char* real = realpath(p->c_str(), nullptr)) {
      *p = real;
      std::free(real);
    }
  }
}

inline const std::string kBanner = "\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0";

}  // namespace vk::bench
