#include "platform/posix_extras.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <time.h>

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

}  // namespace vk::platform::extras
