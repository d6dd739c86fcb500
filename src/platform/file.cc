#include "platform/file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/failure.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/stop.h"

namespace vk::platform {

namespace {

// Bytes read from a file at a time: a page, since every buffer a waiting door has touched stays
// its own memory.
constexpr size_t kChunk = 4 * 1024;
// Bytes read at a time while a long stretch is passed over.
constexpr size_t kSkipChunk = 64 * 1024;

// Every open File, so that the exit can close them all.
std::vector<File*>& openFiles() {
  static std::vector<File*> files;
  return files;
}

std::string because(const std::string& reason) { return " (" + reason + ")"; }

[[noreturn]] void failOpen(OpenMode mode, const std::string& path, const filesys::Opened& o) {
  using filesys::OpenError;
  bool reading = mode == OpenMode::read;
  switch (o.error) {
    case OpenError::notPlainFile:
      throw Failure(reading ? FailureKind::fileNotReadable : FailureKind::fileNotWritable,
                    path + " is not a plain file");
    case OpenError::badName:
      throw Failure(FailureKind::badFileName, "\"" + path + "\" is no usable file name");
    case OpenError::notFound:
      if (reading) throw Failure(FailureKind::fileNotFound, path + " not found");
      break;
    case OpenError::isDirectory:
      if (reading) throw Failure(FailureKind::fileNotFound, path + " is a directory, not a file");
      break;
    case OpenError::none:
    case OpenError::refused:
      break;
  }
  if (reading) throw Failure(FailureKind::fileNotReadable, path + " cannot be read" + because(o.reason));
  throw Failure(FailureKind::fileNotWritable, path + " cannot be written" + because(o.reason));
}

}  // namespace

namespace filesys {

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

}  // namespace filesys

// [SECTION] Names

std::string resolveDosName(std::string_view name) {
  std::string given(name);
  std::replace(given.begin(), given.end(), '\\', '/');
  if (given.empty() || filesys::entryExists(given)) return given;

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
      if (!filesys::entryExists(candidate)) {
        std::string match = filesys::matchIgnoringCase(resolved, part);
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

// [SECTION] Opening and closing

bool File::openPath(const std::string& path, OpenMode mode, File& out, filesys::Opened& result) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    result = filesys::Opened{-1, filesys::OpenError::badName, ""};
    return false;
  }
  result = filesys::openPlainFile(path, mode);
  if (result.fd < 0) return false;
  out.fd_ = result.fd;
  out.writing_ = mode != OpenMode::read;
  out.name_ = path;
  out.enrol();
  return true;
}

File File::open(std::string_view name, OpenMode mode) {
  std::string path = resolveDosName(name);
  File f;
  filesys::Opened result;
  if (!openPath(path, mode, f, result)) failOpen(mode, path, result);
  return f;
}

std::optional<File> File::tryOpen(std::string_view name, OpenMode mode) {
  File f;
  filesys::Opened result;
  if (!openPath(resolveDosName(name), mode, f, result)) return std::nullopt;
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
  std::string reason;
  bool written = pending.empty() || filesys::writeFile(fd, pending, reason);
  std::string closeReason;
  bool closed = filesys::closeFile(fd, closeReason);
  if (!writing_) return;
  if (!written) throw Failure(FailureKind::fileNotWritable, name_ + " cannot be written" + because(reason));
  if (!closed) throw Failure(FailureKind::fileNotWritable, name_ + " cannot be written" + because(closeReason));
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

// [SECTION] Reading

void File::fill() {
  if (memory_ || end_ || fd_ < 0) return;
  // A stop asked for while a long file is read acts at once, not at its end.
  serviceStop();
  buffer_.erase(0, next_);
  next_ = 0;
  size_t have = buffer_.size();
  buffer_.resize(have + kChunk);
  std::string reason;
  long n = filesys::readFile(fd_, buffer_.data() + have, kChunk, reason);
  if (n < 0) {
    buffer_.resize(have);
    throw Failure(FailureKind::fileNotReadable, name_ + " cannot be read" + because(reason));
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
    // read.
    if (!filesys::dataAhead(fd_)) {
      end_ = true;
      return -1;
    }
    std::string reason;
    long n = filesys::readFile(fd_, big.data(), big.size(), reason);
    if (n < 0) throw Failure(FailureKind::fileNotReadable, name_ + " cannot be read" + because(reason));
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

// [SECTION] Writing

void File::flushBuffer() {
  if (buffer_.empty()) return;
  std::string reason;
  bool ok = filesys::writeFile(fd_, buffer_, reason);
  buffer_.clear();
  if (!ok) throw Failure(FailureKind::fileNotWritable, name_ + " cannot be written" + because(reason));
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
  std::string reason;
  if (!filesys::syncFile(fd_, reason)) {
    throw Failure(FailureKind::fileNotWritable, name_ + " cannot be written to disk" + because(reason));
  }
}

int64_t File::length() {
  if (memory_) return static_cast<int64_t>(buffer_.size());
  if (writing_) flushBuffer();
  if (fd_ < 0) return 0;
  return filesys::fileLength(fd_);
}

// [SECTION] Replacing a whole file

namespace {

filesys::ReplaceTarget replacementOf(std::string_view name) {
  std::string path = resolveDosName(name);
  if (path.empty() || path.find('\0') != std::string::npos) {
    throw Failure(FailureKind::badFileName, "\"" + std::string(name) + "\" is no usable file name");
  }
  filesys::ReplaceTarget t = filesys::replaceTarget(path);
  // Only a plain file is replaced: a name that leads to a device, a pipe or a directory is no
  // record to write over.
  if (t.exists && !t.plainFile) {
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " is not a plain file");
  }
  return t;
}

}  // namespace

void checkReplaceable(std::string_view name) {
  filesys::ReplaceTarget t = replacementOf(name);
  std::string reason;
  // As the change will find it: a file there is one the door's user may write, a new one one
  // its directory takes.
  bool writable = t.exists ? filesys::writableInPlace(t, reason) : filesys::replaceableInOneStep(t);
  if (!writable) {
    if (!t.exists && reason.empty()) reason = "its directory takes no new file";
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(reason));
  }
  // Nothing is written without the lock: a file system that refuses it refuses the change.
  int lock = -1;
  if (t.exists && filesys::lookAtLock(t, 0, lock, reason) == filesys::LockLook::refused) {
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be locked" + because(reason));
  }
  filesys::releaseLock(lock);
}

void appendToFile(std::string_view name, std::string_view text) {
  bool existed = fileExists(name);
  File f = File::open(name, OpenMode::append);
  try {
    f.write(text);
    f.close();
  } catch (const Failure&) {
    if (!existed) {
      std::optional<File> made = File::tryOpen(name, OpenMode::read);
      if (made && made->length() == 0) {
        made->close();
        deleteFile(name);
      }
    }
    throw;
  }
}

bool appendable(std::string_view name, std::string& reason) {
  std::string path = resolveDosName(name);
  if (path.empty() || path.find('\0') != std::string::npos) {
    reason = "no usable file name";
    return false;
  }
  filesys::ReplaceTarget t = filesys::replaceTarget(path);
  if (t.exists && !t.plainFile) {
    reason = "not a plain file";
    return false;
  }
  if (t.exists) return filesys::writableInPlace(t, reason);
  return filesys::directoryTakesNewFile(t.dir, reason);
}

namespace {

// How long one wait for a lock that another holds lasts before the door looks after the rest
// (a stop, the caller's line): short, so that a hang-up meanwhile ends the door at once. The
// wait itself ends as soon as the holder lets go.
constexpr int kLockWaitSliceMillis = 8;

// "30 seconds", "1 second", "0.5 seconds".
std::string secondsText(long millis) {
  if (millis % 1000 == 0) return std::to_string(millis / 1000) + (millis == 1000 ? " second" : " seconds");
  long tenths = (millis + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " seconds";
}

// The lock on the file that `t` names as it stands, taken once whoever holds it now lets go:
// the door waits in short slices, looking after what `whileLocked` looks after (or only serving
// a stop) between them, until it holds the lock on the file that is there then. A file that is
// gone for a moment (another program putting a new one in its place) is waited for as well.
// Raises Failure(fileLocked) when another still holds it after `maxWaitMillis`, or it is still
// not there then.
int takeLock(std::string_view name, const filesys::ReplaceTarget& t, const LockWait& whileLocked,
             long maxWaitMillis) {
  const long start = coarseMillis();
  int slice = 0;  // the first look does not wait
  int movedInARow = 0;
  bool gone = false;
  for (;;) {
    int lock = -1;
    std::string reason;
    gone = false;
    switch (filesys::lookAtLock(t, slice, lock, reason)) {
      case filesys::LockLook::held: return lock;
      case filesys::LockLook::absent:
        gone = true;
        break;
      case filesys::LockLook::refused:
        throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be locked" + because(reason));
      case filesys::LockLook::moved:
        // Another door's new version: looked at again at once, unless the file keeps changing
        // under the door's hands.
        if (++movedInARow < 3) continue;
        break;
      case filesys::LockLook::busy: movedInARow = 0; break;
    }
    slice = kLockWaitSliceMillis;
    long waited = coarseMillis() - start;
    if (waited >= maxWaitMillis) {
      throw Failure(FailureKind::fileLocked,
                    std::string(name) + (gone ? " was gone for " : " stayed locked by another program for ") +
                        secondsText(maxWaitMillis));
    }
    if (whileLocked) {
      whileLocked(waited);
    } else {
      serviceStop();
    }
  }
}

// A new text for the file: from what it holds now (`newText` reads it under the lock), or a whole
// new file where `mayCreate` lets one be made. One door at a time changes the file, so the new
// versions it finds are leftovers, and what it reads is what the last one wrote. Nothing is
// written without the lock, but a file made anew; a file to change that is not there is waited
// for, as one that is gone for a moment.
void changeWholeFile(std::string_view name, const std::function<std::string()>& newText, const LockWait& whileLocked,
                     long maxWaitMillis, bool mayCreate) {
  filesys::ReplaceTarget t = replacementOf(name);
  int lock = t.exists || !mayCreate ? takeLock(name, t, whileLocked, maxWaitMillis) : -1;
  try {
    if (lock >= 0) {
      t = filesys::replaceTarget(t.path);  // the file as it stands now, the one locked
      if (!t.plainFile) throw Failure(FailureKind::fileNotWritable, std::string(name) + " is not a plain file");
    }
    // A file the door's user may not write (its mode, a read-only or immutable mark) is not
    // written, not even by putting a new version in its place, which the directory alone would
    // let through.
    if (std::string reason; t.exists && !filesys::writableInPlace(t, reason)) {
      throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(reason));
    }
    std::string text = newText();
    filesys::clearLeftovers(t);
    // In one step where the file keeps all it is (its owner, group and mode, its other names)
    // and the disk has room for a whole new version; else in place.
    bool oneStep = !(t.exists && t.links > 1) && filesys::replaceInOneStep(name, t, text);
    if (!oneStep) filesys::rewriteInPlace(name, t, text);
  } catch (...) {
    filesys::releaseLock(lock);
    throw;
  }
  filesys::releaseLock(lock);
}

}  // namespace

void replaceWholeFile(std::string_view name, std::string_view text) {
  changeWholeFile(name, [text] { return std::string(text); }, {}, kLockWaitMillis, /*mayCreate=*/true);
}

void updateWholeFile(std::string_view name, const std::function<std::string()>& newText,
                     const LockWait& whileLocked, long maxWaitMillis) {
  changeWholeFile(name, newText, whileLocked, maxWaitMillis, /*mayCreate=*/false);
}

std::string currentDirectory() { return filesys::workingDirectory(); }

std::string absolutePath(const std::string& path) { return filesys::absolute(path); }

std::string pathInDirectory(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  bool ends = dir.back() == '/' || dir.back() == '\\';
  return dir + (ends ? "" : "/") + std::string(name);
}

bool enterDirectory(const std::string& dir, std::string& reason) {
  if (dir.empty() || dir.find('\0') != std::string::npos) {
    reason = "no usable directory name";
    return false;
  }
  return filesys::changeDirectory(dir, reason);
}

bool fileExists(std::string_view name) {
  std::string path = resolveDosName(name);
  return !path.empty() && filesys::isNonDirectory(path);
}

bool isPlainFile(std::string_view name) {
  std::string path = resolveDosName(name);
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  filesys::ReplaceTarget t = filesys::replaceTarget(path);
  return t.exists && t.plainFile;
}

bool deleteFile(std::string_view name) {
  std::string path = resolveDosName(name);
  return !path.empty() && filesys::removeFile(path);
}

}  // namespace vk::platform
