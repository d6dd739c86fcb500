#include "support/lock_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace vk::testing {

LockHolder::LockHolder(const std::string& path, std::function<void()> whileHeld) {
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Nothing of the test's but the pipe: a caller's line held open here would never hang up.
    for (int fd = 3; fd < 4096; ++fd) {
      if (fd != ready[1]) close(fd);
    }
    int fd = open(path.c_str(), O_RDWR);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
    if (write(ready[1], "L", 1) != 1) _exit(2);
    if (!whileHeld) {
      for (;;) pause();
    }
    whileHeld();
    _exit(0);
  }
  close(ready[1]);
  char b = 0;
  held_ = read(ready[0], &b, 1) == 1;
  close(ready[0]);
}

LockHolder::~LockHolder() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

int LockHolder::finished() {
  int status = 0;
  if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vk::testing
