#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/failure.h"

namespace vk::platform {

namespace {

constexpr size_t kChunk = 16 * 1024;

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

// Opens `path` into `out`; returns 0 or the system's error number.
int File::openPath(const std::string& path, OpenMode mode, File& out) {
  if (path.empty() || path.find('\0') != std::string::npos) return EINVAL;
  int flags = O_CLOEXEC;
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
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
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

Replacement Replacement::begin(std::string_view name) {
  std::string target = resolveDosName(name);
  if (target.empty() || target.find('\0') != std::string::npos) {
    throw Failure(FailureKind::badFileName, "\"" + std::string(name) + "\" is no usable file name");
  }
  // Replace the file a link points to, not the link.
  if (char* real = realpath(target.c_str(), nullptr)) {
    target = real;
    free(real);
  }
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string tmpl = (dir == "." ? std::string() : dir) + "." + base + ".new-XXXXXX";
  // Only a plain file is replaced: a name that leads to a device, a pipe or a directory is no
  // record to write over.
  struct stat old;
  bool exists = stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " is not a plain file");
  }
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    throw Failure(FailureKind::fileNotWritable,
                  std::string(name) + " cannot be replaced: its directory takes no new file" +
                      because(errno));
  }
  // The old file's permissions, or what a newly created file would have had.
  if (exists) {
    fchmod(fd, old.st_mode & 07777);
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only a privileged door can give the file back to its owner; the contents still go in.
    }
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  Replacement r;
  r.target_ = target;
  r.temporary_ = tmpl;
  r.file_ = File();
  r.file_.fd_ = fd;
  r.file_.writing_ = true;
  r.file_.name_ = name;
  r.file_.enrol();
  return r;
}

Replacement::Replacement(Replacement&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)) {
  other.temporary_.clear();
}

Replacement::~Replacement() {
  if (temporary_.empty()) return;
  try {
    file_.close();
  } catch (...) {
  }
  unlink(temporary_.c_str());
}

void Replacement::commit() {
  try {
    file_.flushToDisk();
    file_.close();
  } catch (...) {
    unlink(temporary_.c_str());
    temporary_.clear();
    throw;
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    int err = errno;
    unlink(temporary_.c_str());
    temporary_.clear();
    throw Failure(FailureKind::fileNotWritable, file_.name_ + " cannot be replaced" + because(err));
  }
  temporary_.clear();
  // The rename itself reaches the disk with the directory.
  size_t slash = target_.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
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
