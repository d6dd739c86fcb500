#include "platform/posix_extras.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace vk::platform::extras {

short peerShutdownEvents() { return POLLRDHUP; }

void giveBackFreedMemory() { malloc_trim(0); }

long coarseMonotonicMillis() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int reopenDescriptor(int fd, int flags) {
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  return ::open(path.c_str(), flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

std::vector<int> openDescriptors() {
  std::vector<int> open;
  if (DIR* d = opendir("/proc/self/fd")) {
    int own = dirfd(d);
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      int fd = std::atoi(e->d_name);
      if (fd != own) open.push_back(fd);
    }
    closedir(d);
    std::sort(open.begin(), open.end());
    return open;
  }
  // Without /proc: every number up to the limit asked about, as far as that is few enough.
  rlimit r{};
  long limit = getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur != RLIM_INFINITY ? static_cast<long>(r.rlim_cur) : 65536;
  for (int fd = 0; fd < std::min(limit, 65536L); ++fd) {
    if (fcntl(fd, F_GETFD) != -1) open.push_back(fd);
  }
  return open;
}

}  // namespace vk::platform::extras
