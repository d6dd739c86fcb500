#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/failure.h"
#include "platform/stop.h"

namespace vk::platform {

namespace {

// Bytes read from a file at a time: a page, since every buffer a waiting door has touched stays
// its own memory.
constexpr size_t kChunk = 4 * 1024;
// Bytes read at a time while a long stretch is passed over.
constexpr size_t kSkipChunk = 64 * 1024;
// What openPath answers for a name that is no plain file.
constexpr int kNotPlainFile = -1;

// Every open File, so that the exit can close them all.
std::vector<File*>& openFiles() {
  static std::vector<File*> files;
  return files;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool entryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The one entry of `dir` whose name equals `part` ignoring case; empty when none or several.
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

std::string because(int err) { return std::string(" (") + std::strerror(err) + ")"; }

[[noreturn]] void failOpen(OpenMode mode, const std::string& path, int err) {
  if (err == kNotPlainFile) {
    throw Failure(mode == OpenMode::read ? FailureKind::fileNotReadable : FailureKind::fileNotWritable,
                  path + " is not a plain file");
  }
  if (mode == OpenMode::read && (err == ENOENT || err == ENOTDIR)) {
    throw Failure(FailureKind::fileNotFound, path + " not found");
  }
  if (mode == OpenMode::read && err == EISDIR) {
    throw Failure(FailureKind::fileNotFound, path + " is a directory, not a file");
  }
  if (err == ENAMETOOLONG || err == EINVAL) {
    throw Failure(FailureKind::badFileName, "\"" + path + "\" is no usable file name");
  }
  if (mode == OpenMode::read) throw Failure(FailureKind::fileNotReadable, path + " cannot be read" + because(err));
  throw Failure(FailureKind::fileNotWritable, path + " cannot be written" + because(err));
}

}  // namespace

std::string resolveDosName(std::string_view name) {
  std::string given(name);
  std::replace(given.begin(), given.end(), '\\', '/');
  if (given.empty() || entryExists(given)) return given;

  std::string resolved;
  size_t pos = 0;
  if (given[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  while (pos <= given.size()) {
    size_t slash = given.find('/', pos);
    if (slash == std::string::npos) slash = given.size();
    std::string part = given.substr(pos, slash - pos);
    bool last = slash == given.size();
    if (!part.empty() && part != "." && part != "..") {
      std::string candidate = resolved + part;
      if (!entryExists(candidate)) {
        std::string match = matchIgnoringCase(resolved, part);
        if (match.empty()) return given;
        candidate = resolved + match;
      }
      resolved = candidate;
    } else {
      resolved += part;
    }
    if (!last) resolved += '/';
    pos = slash + 1;
  }
  return resolved;
}

// Opens `path` into `out`; returns 0, the system's error number, or kNotPlainFile. Opening never
// waits (a FIFO's other end, a device), and only a plain file is kept open: a FIFO, a device
// (/dev/zero, /dev/full) or a socket under a file's name is no file of the door's.
int File::openPath(const std::string& path, OpenMode mode, File& out) {
  if (path.empty() || path.find('\0') != std::string::npos) return EINVAL;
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
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return kNotPlainFile;
  }
  out.fd_ = fd;
  out.writing_ = mode != OpenMode::read;
  out.name_ = path;
  out.enrol();
  return 0;
}

File File::open(std::string_view name, OpenMode mode) {
  std::string path = resolveDosName(name);
  File f;
  int err = openPath(path, mode, f);
  if (err != 0) failOpen(mode, path, err);
  return f;
}

std::optional<File> File::tryOpen(std::string_view name, OpenMode mode) {
  File f;
  if (openPath(resolveDosName(name), mode, f) != 0) return std::nullopt;
  return f;
}

File File::inMemory() {
  File f;
  f.memory_ = true;
  f.writing_ = true;
  f.end_ = true;
  return f;
}

File File::fromBytes(std::string bytes) {
  File f;
  f.memory_ = true;
  f.buffer_ = std::move(bytes);
  f.end_ = true;
  return f;
}

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this == &other) return *this;
  if (isOpen()) {
    try {
      close();
    } catch (...) {
      // A move over an open file: its buffered bytes are lost with it, as the assignment asked.
    }
  }
  other.leave();
  fd_ = other.fd_;
  memory_ = other.memory_;
  name_ = std::move(other.name_);
  buffer_ = std::move(other.buffer_);
  next_ = other.next_;
  end_ = other.end_;
  writing_ = other.writing_;
  other.fd_ = -1;
  other.memory_ = false;
  other.buffer_.clear();
  other.next_ = 0;
  if (fd_ >= 0) enrol();
  return *this;
}

File::~File() {
  if (!isOpen()) return;
  try {
    close();
  } catch (...) {
    // Destroyed while unwinding from another failure: that one is what the trap must see.
  }
}

void File::enrol() { openFiles().push_back(this); }

void File::leave() {
  auto& files = openFiles();
  files.erase(std::remove(files.begin(), files.end(), this), files.end());
}

void File::fill() {
  if (memory_ || end_ || fd_ < 0) return;
  // A stop asked for while a long file is read acts at once, not at its end.
  serviceStop();
  buffer_.erase(0, next_);
  next_ = 0;
  size_t have = buffer_.size();
  buffer_.resize(have + kChunk);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + have, kChunk);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    int err = errno;
    buffer_.resize(have);
    throw Failure(FailureKind::fileNotReadable, name_ + " cannot be read" + because(err));
  }
  buffer_.resize(have + static_cast<size_t>(n));
  if (n == 0) end_ = true;
}

int File::peekByte() {
  if (next_ >= buffer_.size()) fill();
  if (next_ >= buffer_.size()) return -1;
  return static_cast<unsigned char>(buffer_[next_]);
}

int File::skipToEither(char a, char b) {
  auto find = [a, b](const char* from, size_t size) -> const char* {
    const void* pa = std::memchr(from, a, size);
    const void* pb = std::memchr(from, b, size);
    if (!pa || !pb) return static_cast<const char*>(pa ? pa : pb);
    return static_cast<const char*>(std::min(pa, pb));
  };
  if (next_ < buffer_.size()) {
    const char* from = buffer_.data() + next_;
    if (const char* at = find(from, buffer_.size() - next_)) {
      next_ += static_cast<size_t>(at - from);
      return static_cast<unsigned char>(*at);
    }
  }
  buffer_.clear();
  next_ = 0;
  if (memory_ || end_ || fd_ < 0) return -1;
  // A long stretch to pass over: larger reads while it lasts, the memory given back after.
  std::string big(kSkipChunk, '\0');
  for (;;) {
    serviceStop();
    // A hole of a sparse file is zeros, never one of the bytes looked for: it is jumped, not
    // read (where the file system cannot tell, all of the file counts as data).
    off_t offset = lseek(fd_, 0, SEEK_CUR);
    if (offset >= 0 && lseek(fd_, offset, SEEK_DATA) < 0 && errno == ENXIO) {
      end_ = true;
      return -1;
    }
    ssize_t n;
    do {
      n = ::read(fd_, big.data(), big.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      throw Failure(FailureKind::fileNotReadable, name_ + " cannot be read" + because(errno));
    }
    if (n == 0) {
      end_ = true;
      return -1;
    }
    if (const char* at = find(big.data(), static_cast<size_t>(n))) {
      buffer_.assign(at, static_cast<size_t>(big.data() + n - at));
      return static_cast<unsigned char>(buffer_[0]);
    }
  }
}

int File::readByte() {
  int b = peekByte();
  if (b >= 0) ++next_;
  return b;
}

void File::flushBuffer() {
  size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : ENOSPC;
      buffer_.clear();
      throw Failure(FailureKind::fileNotWritable, name_ + " cannot be written" + because(err));
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
}

void File::write(std::string_view bytes) {
  if (memory_ && writing_) {
    buffer_.append(bytes);
    return;
  }
  if (fd_ < 0 || !writing_) {
    throw Failure(FailureKind::fileNotWritable, name_ + " is not open for writing");
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kChunk) flushBuffer();
}

void File::flushToDisk() {
  if (fd_ < 0 || !writing_) return;
  flushBuffer();
  if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    throw Failure(FailureKind::fileNotWritable, name_ + " cannot be written to disk" + because(errno));
  }
}

int64_t File::length() {
  if (memory_) return static_cast<int64_t>(buffer_.size());
  if (writing_) flushBuffer();
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

void File::close() {
  if (memory_) {
    memory_ = false;
    buffer_.clear();
    return;
  }
  if (fd_ < 0) return;
  leave();
  int fd = fd_;
  fd_ = -1;
  std::string pending;
  if (writing_) pending.swap(buffer_);
  buffer_.clear();
  int err = 0;
  for (size_t done = 0; done < pending.size();) {
    ssize_t n = ::write(fd, pending.data() + done, pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err != 0 && writing_) {
    throw Failure(FailureKind::fileNotWritable, name_ + " cannot be written" + because(err));
  }
}

namespace {

// What a replacement needs to know of the file it replaces.
struct Target {
  std::string path;  // the file itself, links followed
  std::string dir;   // its directory, with a slash at the end, or empty for the current one
  std::string base;  // its name in that directory
  bool exists = false;
  struct stat st {};
};

Target targetOf(std::string_view name) {
  Target t;
  t.path = resolveDosName(name);
  if (t.path.empty() || t.path.find('\0') != std::string::npos) {
    throw Failure(FailureKind::badFileName, "\"" + std::string(name) + "\" is no usable file name");
  }
  if (char* real = realpath(t.path.c_str(), nullptr)) {
    t.path = real;
    free(real);
  }
  size_t slash = t.path.rfind('/');
  t.dir = slash == std::string::npos ? "" : t.path.substr(0, slash + 1);
  t.base = slash == std::string::npos ? t.path : t.path.substr(slash + 1);
  t.exists = stat(t.path.c_str(), &t.st) == 0;
  // Only a plain file is replaced: a name that leads to a device, a pipe or a directory is no
  // record to write over.
  if (t.exists && !S_ISREG(t.st.st_mode)) {
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " is not a plain file");
  }
  return t;
}

std::string leftoverPrefix(const Target& t) { return "." + t.base + ".new-"; }

// New versions that earlier doors left behind when they were killed while writing.
void clearLeftovers(const Target& t) {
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

bool writeAllAt(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void syncDirectory(const Target& t) {
  int dfd = ::open(t.dir.empty() ? "." : t.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
}

// The new version beside the old one, with its owner, group and mode, renamed over it. False
// (nothing changed) when that cannot be done here; raises when the text cannot be written.
bool replaceInOneStep(std::string_view name, const Target& t, std::string_view text) {
  if (t.exists && t.st.st_nlink > 1) return false;  // a rename would split the links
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
    if ((mine.st_uid != t.st.st_uid || mine.st_gid != t.st.st_gid) &&
        fchown(fd, t.st.st_uid, t.st.st_gid) != 0) {
      return giveUp();  // the new version would not be the parent game's own
    }
    if (fchmod(fd, t.st.st_mode & 07777) != 0) return giveUp();
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  if (!writeAllAt(fd, text) || fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    unlink(tmpl.c_str());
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

void rewriteInPlace(std::string_view name, const Target& t, std::string_view text) {
  int fd = ::open(t.path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | (t.exists ? 0 : O_CREAT), 0666);
  if (fd < 0) {
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(errno));
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // swapped for something else meanwhile
    ::close(fd);
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " is not a plain file");
  }
  // The whole text first, then the cut: a door stopped between the two leaves the new text with
  // the end of the old one after it, which the readers never reach.
  bool ok = writeAllAt(fd, text) && ftruncate(fd, static_cast<off_t>(text.size())) == 0 && fsync(fd) == 0;
  int err = errno;
  ::close(fd);
  if (!ok) throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(err));
}

}  // namespace

void replaceWholeFile(std::string_view name, std::string_view text) {
  Target t = targetOf(name);
  // One door at a time replaces the file, so the new versions it finds are leftovers.
  int lock = t.exists ? ::open(t.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
  if (lock >= 0) {
    for (int tries = 0; tries < 100 && flock(lock, LOCK_EX | LOCK_NB) != 0; ++tries) usleep(10000);
  }
  try {
    clearLeftovers(t);
    if (!replaceInOneStep(name, t, text)) rewriteInPlace(name, t, text);
  } catch (...) {
    if (lock >= 0) ::close(lock);
    throw;
  }
  if (lock >= 0) ::close(lock);
}

void closeAllFiles() {
  // Closing takes a file off the list, so always close the last one left.
  auto& files = openFiles();
  while (!files.empty()) {
    File* f = files.back();
    try {
      f->close();
    } catch (...) {
      // On the way out nothing is left to report a lost write to.
    }
    if (!files.empty() && files.back() == f) files.pop_back();
  }
}

bool fileExists(std::string_view name) {
  std::string path = resolveDosName(name);
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool deleteFile(std::string_view name) {
  std::string path = resolveDosName(name);
  return !path.empty() && unlink(path.c_str()) == 0;
}

}  // namespace vk::platform
