#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/failure.h"
#include "platform/stop.h"
#include "platform/write_all_posix.h"

namespace vk::platform::filesys {

namespace {

std::string because(int err) { return std::string(" (") + std::strerror(err) + ")"; }

Opened refusedWith(int err) {
  Opened o;
  o.reason = std::strerror(err);
  switch (err) {
    case ENOENT:
    case ENOTDIR: o.error = OpenError::notFound; break;
    case EISDIR: o.error = OpenError::isDirectory; break;
    case ENAMETOOLONG:
    case EINVAL: o.error = OpenError::badName; break;
    default: o.error = OpenError::refused; break;
  }
  return o;
}

}  // namespace

// [SECTION] Names

bool entryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string matchIgnoringCase(const std::string& dir, std::string_view part) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  int matches = 0;
  while (dirent* e = readdir(d)) {
    if (sameIgnoringCase(e->d_name, part)) {
      found = e->d_name;
      ++matches;
    }
  }
  closedir(d);
  return matches == 1 ? found : std::string();
}

bool isNonDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool changeDirectory(const std::string& dir, std::string& reason) {
  if (chdir(dir.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

std::string absolute(const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : workingDirectory() + "/" + path;
}

std::string workingDirectory() {
  std::string dir;
  if (char* cwd = getcwd(nullptr, 0)) {
    dir = cwd;
    free(cwd);
  }
  return dir;
}

// [SECTION] Open files

Opened openPlainFile(const std::string& path, OpenMode mode) {
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case OpenMode::read: flags |= O_RDONLY; break;
    case OpenMode::write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case OpenMode::append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case OpenMode::readWrite: flags |= O_RDWR | O_CREAT; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return refusedWith(errno);
  struct stat st;
  int err = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (err == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Opened{-1, OpenError::notPlainFile, ""};
  }
  if (err != 0) {
    ::close(fd);
    return refusedWith(err);
  }
  return Opened{fd, OpenError::none, ""};
}

long readFile(int fd, char* into, size_t size, std::string& reason) {
  ssize_t n;
  do {
    n = ::read(fd, into, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) reason = std::strerror(errno);
  return static_cast<long>(n);
}

bool dataAhead(int fd) {
  off_t offset = lseek(fd, 0, SEEK_CUR);
  return !(offset >= 0 && lseek(fd, offset, SEEK_DATA) < 0 && errno == ENXIO);
}

bool writeFile(int fd, std::string_view bytes, std::string& reason) {
  int err = writeAll(fd, bytes);
  if (err != 0) reason = std::strerror(err);
  return err == 0;
}

bool syncFile(int fd, std::string& reason) {
  if (fsync(fd) == 0 || errno == EINVAL || errno == EROFS) return true;
  reason = std::strerror(errno);
  return false;
}

int64_t fileLength(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

bool closeFile(int fd, std::string& reason) {
  if (::close(fd) == 0 || errno == EINTR) return true;
  reason = std::strerror(errno);
  return false;
}

// [SECTION] Replacing a whole file

ReplaceTarget replaceTarget(const std::string& path) {
  ReplaceTarget t;
  t.path = path;
  if (char* real = realpath(t.path.c_str(), nullptr)) {
    t.path = real;
    free(real);
  }
  size_t slash = t.path.rfind('/');
  t.dir = slash == std::string::npos ? "" : t.path.substr(0, slash + 1);
  t.base = slash == std::string::npos ? t.path : t.path.substr(slash + 1);
  struct stat st;
  t.exists = stat(t.path.c_str(), &st) == 0;
  if (t.exists) {
    t.plainFile = S_ISREG(st.st_mode);
    t.links = st.st_nlink;
    t.owner = st.st_uid;
    t.group = st.st_gid;
    t.mode = st.st_mode & 07777;
  }
  return t;
}

namespace {

void onLockTimer(int) {}

// flock(LOCK_EX) that waits about `millis` at most: the system ends the wait as the holder lets
// go, as a stop signal comes (whose handler does not restart it), or as a timer of the door's own
// goes off, again every `millis`, so that one gone off just before the wait began is followed by
// another. The timer signals with a real-time signal of its own: the process's alarm, which a
// BBS may have set, is left alone. 0, or the reason it was not taken (EWOULDBLOCK: another holds
// it still).
int lockWithin(int fd, int millis) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK || millis <= 0) return errno;
  const int tickSignal = SIGRTMIN;
  struct sigaction tick {}, before {};
  sigemptyset(&tick.sa_mask);
  tick.sa_handler = onLockTimer;
  sigaction(tickSignal, &tick, &before);
  sigset_t only, blocked;
  sigemptyset(&only);
  sigaddset(&only, tickSignal);
  sigprocmask(SIG_UNBLOCK, &only, &blocked);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = tickSignal;
  timer_t timer{};
  int err = EWOULDBLOCK;
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) == 0) {
    itimerspec every{};
    every.it_value.tv_sec = millis / 1000;
    every.it_value.tv_nsec = static_cast<long>(millis % 1000) * 1000000L;
    every.it_interval = every.it_value;
    timer_settime(timer, 0, &every, nullptr);
    err = flock(fd, LOCK_EX) == 0 ? 0 : errno;
    // The timer gone before its handler: a tick in between is still caught.
    timer_delete(timer);
  }
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
  sigaction(tickSignal, &before, nullptr);
  return err == EINTR ? EWOULDBLOCK : err;
}

// Lets `millis` pass, or less when a stop comes (which the caller serves).
void pauseServingStops(int millis) {
  pollfd p{stopWakeFd(), POLLIN, 0};
  if (poll(&p, p.fd >= 0 ? 1 : 0, millis) > 0) drainStopWake();
}

}  // namespace

LockLook lookAtLock(const ReplaceTarget& t, int waitMillis, int& lock, std::string& reason) {
  // Opened for writing where the door may: an NFS client carries the lock to the server as a
  // lock on the whole file's bytes, which it grants exclusively only to a writer.
  int fd = ::open(t.path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
    fd = ::open(t.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  }
  if (fd < 0) {
    if (errno == ENOENT) {
      pauseServingStops(waitMillis);
      return LockLook::absent;
    }
    reason = std::strerror(errno);
    return LockLook::refused;
  }
  if (int err = lockWithin(fd, waitMillis); err != 0) {
    ::close(fd);
    if (err == EWOULDBLOCK) return LockLook::busy;
    reason = std::strerror(err);
    return LockLook::refused;
  }
  // A door that replaced the file in one step while this one waited left the lock on a version
  // that is gone.
  struct stat held, now;
  if (fstat(fd, &held) == 0 && stat(t.path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
      held.st_ino == now.st_ino) {
    lock = fd;
    return LockLook::held;
  }
  ::close(fd);
  return LockLook::moved;
}

void releaseLock(int lock) {
  if (lock >= 0) ::close(lock);
}

namespace {

std::string leftoverPrefix(const ReplaceTarget& t) { return "." + t.base + ".new-"; }

void syncDirectory(const ReplaceTarget& t) {
  int dfd = ::open(t.dir.empty() ? "." : t.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

void clearLeftovers(const ReplaceTarget& t) {
  DIR* d = opendir(t.dir.empty() ? "." : t.dir.c_str());
  if (!d) return;
  std::string prefix = leftoverPrefix(t);
  std::vector<std::string> found;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() == prefix.size() + 6 && n.compare(0, prefix.size(), prefix) == 0) found.push_back(n);
  }
  closedir(d);
  for (const std::string& n : found) unlink((t.dir + n).c_str());
}

bool replaceInOneStep(std::string_view name, const ReplaceTarget& t, std::string_view text) {
  std::string tmpl = t.dir + leftoverPrefix(t) + "XXXXXX";
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return false;  // the directory takes no new file
  auto giveUp = [&] {
    ::close(fd);
    unlink(tmpl.c_str());
    return false;
  };
  if (t.exists) {
    struct stat mine;
    if (fstat(fd, &mine) != 0) return giveUp();
    if ((mine.st_uid != t.owner || mine.st_gid != t.group) && fchown(fd, t.owner, t.group) != 0) {
      return giveUp();  // the new version would not be the parent game's own
    }
    if (fchmod(fd, static_cast<mode_t>(t.mode)) != 0) return giveUp();
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  int err = writeAll(fd, text);
  if (err == 0 && fsync(fd) != 0) err = errno;
  // A disk without room for a second copy: the new version goes, and the old file stays for a
  // rewrite in place, which needs no more room than it has. Any other refusal leaves the old
  // file alone.
  if (err == ENOSPC || err == EDQUOT) return giveUp();
  if (err != 0) {
    giveUp();
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(err));
  }
  ::close(fd);
  if (rename(tmpl.c_str(), t.path.c_str()) != 0) {  // a sticky directory, say
    unlink(tmpl.c_str());
    return false;
  }
  syncDirectory(t);
  return true;
}

bool writableInPlace(const ReplaceTarget& t, std::string& reason) {
  int fd = ::open(t.path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

bool directoryTakesNewFile(const std::string& dir, std::string& reason) {
  if (access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

bool replaceableInOneStep(const ReplaceTarget& t) {
  std::string tmpl = t.dir + leftoverPrefix(t) + "XXXXXX";
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  struct stat mine;
  if (t.exists) {
    ok = fstat(fd, &mine) == 0 &&
         ((mine.st_uid == t.owner && mine.st_gid == t.group) || fchown(fd, t.owner, t.group) == 0);
  }
  ::close(fd);
  unlink(tmpl.c_str());
  return ok;
}

void rewriteInPlace(std::string_view name, const ReplaceTarget& t, std::string_view text) {
  int fd = ::open(t.path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | (t.exists ? 0 : O_CREAT), 0666);
  if (fd < 0) {
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(errno));
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // swapped for something else meanwhile
    ::close(fd);
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " is not a plain file");
  }
  // A limit on the size of files that the text passes would let part of it over the old one.
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && text.size() > limit.rlim_cur) {
    ::close(fd);
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(EFBIG));
  }
  // The room first: a disk that has none for a longer text, or a limit on the size of files,
  // refuses it before a byte of the old text is touched. (A file system that cannot say so in
  // advance is written all the same.)
  off_t was = st.st_size;
  int err = 0;
  if (static_cast<off_t>(text.size()) > was) {
    err = posix_fallocate(fd, 0, static_cast<off_t>(text.size()));
    if (err == EINVAL || err == EOPNOTSUPP) err = 0;
    if (err != 0) {
      struct stat after;
      if (fstat(fd, &after) == 0 && after.st_size != was) (void)!ftruncate(fd, was);
      ::close(fd);
      throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(err));
    }
  }
  // The whole text first, then the cut: a door stopped between the two leaves the new text with
  // the end of the old one after it, which the readers never reach.
  err = writeAll(fd, text);
  if (err == 0 && ftruncate(fd, static_cast<off_t>(text.size())) != 0) err = errno;
  if (err == 0 && fsync(fd) != 0) err = errno;
  ::close(fd);
  if (err != 0) throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(err));
}

}  // namespace vk::platform::filesys
