// Another program holding the exclusive lock on a file (a parent game, a second door), in a
// process of its own, as every door changing the file takes it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace vk::testing {

class LockHolder {
 public:
  /// Takes the lock on `path` in a new process before it returns; then runs `whileHeld` there
  /// and lets go (the process ends), or without one holds it until the holder is destroyed.
  explicit LockHolder(const std::string& path, std::function<void()> whileHeld = {});
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  /// True when the process holds (or held) the lock.
  bool held() const { return held_; }
  /// Waits until the process has let go by itself; its exit status (-1: it did not exit).
  int finished();

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

}  // namespace vk::testing
