// Files by DOS-style names, relative to the current directory.
//
// A BBS on Linux writes the door's files in any case ("door.sys", "DOOR.SYS", "Node3.Def"), and
// names inside its files may use backslashes. Every file the door opens goes through
// `resolveDosName`, so the door finds them all the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/open_mode.h"

namespace vk::platform {

namespace filesys {
struct Opened;
}

/// The path to use for a DOS-style name. A backslash acts as a path separator. Each part of the
/// path is taken as it stands when such an entry exists, otherwise as the one entry of its
/// directory whose name matches ignoring the case of a to z. When some part has no such entry
/// (or several that differ only in case), the name comes back as given, so that a new file is
/// created with the name the door asked for.
std::string resolveDosName(std::string_view name);

/// An open file. Reading and writing are buffered; nothing of the door reads and writes the same
/// file at once. Every open file is known to `closeAllFiles`, which the door's exit uses.
class File {
 public:
  /// Opens `name` (resolved as above). Raises Failure(fileNotFound) when a file to read does not
  /// exist or is a directory, Failure(fileNotReadable) or Failure(fileNotWritable) when the
  /// system refuses it.
  static File open(std::string_view name, OpenMode mode);

  /// The same without raising: no value when the file cannot be opened that way.
  static std::optional<File> tryOpen(std::string_view name, OpenMode mode);

  /// A file whose data is `bytes`, for reading: lets the readers of files work on text that
  /// already is in memory.
  static File fromBytes(std::string bytes);
  /// A file in memory to write to, whose text `writtenText` gives: lets the writers of files
  /// prepare a whole text before anything goes to disk.
  static File inMemory();
  const std::string& writtenText() const { return buffer_; }

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  /// The next byte, 0 to 255, without taking it; -1 at the end of the file. Raises
  /// Failure(fileNotReadable) when the system fails to read.
  int peekByte();
  /// The next byte, taken; -1 at the end of the file.
  int readByte();
  /// Passes over the bytes before the next `a` or `b`, which is left to read; that byte, or -1
  /// at the end of the file. Fast over a long stretch.
  int skipToEither(char a, char b);

  /// Appends bytes. Raises Failure(fileNotWritable) when they cannot be written.
  void write(std::string_view bytes);
  /// Writes out what is buffered and waits until the system has it on disk.
  void flushToDisk();

  /// The length of the file in bytes, as the system knows it.
  int64_t length();

  bool isOpen() const { return fd_ >= 0 || memory_; }
  /// Writes out what is buffered and closes. Raises Failure(fileNotWritable) when the buffered
  /// bytes cannot be written; the file is closed all the same.
  void close();

 private:
  File() = default;
  static bool openPath(const std::string& path, OpenMode mode, File& out, filesys::Opened& result);
  void fill();
  void flushBuffer();
  void enrol();
  void leave();

  int fd_ = -1;
  bool memory_ = false;
  std::string name_ = "the data";  // for the reasons of failures: the file as the door named it
  std::string buffer_;  // bytes read ahead, or bytes waiting to be written
  size_t next_ = 0;     // the next unread byte of buffer_
  bool end_ = false;    // the system has no more bytes to read
  bool writing_ = false;
};

/// Puts `text` in place of the file `name` (resolved as above; through a link, the file it points
/// to), so that the file is never shorter than the text nor a mix of two versions that reads as
/// neither. Where it can, in one step: a new version beside it, carrying the old owner, group and
/// mode, renamed over it. Where that would change the file's owner or group, split it from its
/// other hard links, or cannot be done in its directory, the file is rewritten in place: the
/// whole text at once, then cut to its length, then synced. Leftover new versions of earlier
/// runs (a door killed while writing) are cleared first. Raises Failure(fileNotWritable) with the
/// reason when the file cannot be written either way, or is one that the door's user may not
/// write (opening it for writing is refused: its mode, a read-only or immutable mark), the same
/// rule on every system; Failure(badFileName) for a name that is no file name; the old contents
/// are left as they were then.
void replaceWholeFile(std::string_view name, std::string_view text);

/// What a door looks after while another holds the lock of a file it changes: called every few
/// milliseconds until the lock is free, with the milliseconds waited so far; returns at once, or
/// ends the door (a stop, a hang-up). Without one, the door serves a stop.
using LockWait = std::function<void(long waitedMillis)>;

/// How long a change waits for a lock that another holds, unless told otherwise.
constexpr long kLockWaitMillis = 30000;

/// The same for a change of what the file holds: `newText`, called under the exclusive lock on
/// the file itself that every door updating or replacing it takes (flock on POSIX, LockFileEx
/// on Windows: a parent game can take it too), reads the file as it stands then and returns the
/// text to put in its place. So doors that change one file at once each keep the others'
/// changes, however many there are. While another holds the lock, or the file is not there (a
/// program putting a new one in its place), the door waits as `whileLocked` says, at most
/// `maxWaitMillis`: then it raises Failure(fileLocked) with nothing written. Raises Failure(fileNotWritable) when the system cannot lock the file, what `newText`
/// raises, and as replaceWholeFile.
void updateWholeFile(std::string_view name, const std::function<std::string()>& newText,
                     const LockWait& whileLocked = {}, long maxWaitMillis = kLockWaitMillis);

/// Raises as replaceWholeFile would when the file `name` could not be replaced now: one that is
/// there may not be written by the door's user or not be locked, a new one not be made in its
/// directory: Failure(fileNotWritable) with the reason, Failure(badFileName). Changes nothing of
/// the file (it is only opened for writing and closed); lets a door find out before it promises
/// a change that it cannot keep.
void checkReplaceable(std::string_view name);

/// Appends `text` to the file `name` (resolved as above), creating it when missing. Raises
/// Failure(fileNotWritable) with the reason when the system refuses it (a full disk, a limit on
/// the size of files); a file that this call made and could not fill is removed again.
void appendToFile(std::string_view name, std::string_view text);

/// True when a line could be appended to the file `name` now (for a missing one: when its
/// directory takes a new file), found without creating or changing anything; else false with the
/// reason.
bool appendable(std::string_view name, std::string& reason);

/// Closes every file the door has open, writing out what is buffered; failures are ignored,
/// since this runs on the way out of the program.
void closeAllFiles();

/// The door's current directory, where the DOS-style names are found; empty when the system
/// cannot tell.
std::string currentDirectory();

/// `path` named from a root: as it is when it names one, else from the current directory.
std::string absolutePath(const std::string& path);

/// `name` in the directory `dir`: joined with a slash, or with none where `dir` ends in a
/// slash or a backslash already; `name` as it is when `dir` is empty (the current directory).
std::string pathInDirectory(const std::string& dir, std::string_view name);

/// Makes `dir` the current directory; false with the reason when it cannot be entered.
bool enterDirectory(const std::string& dir, std::string& reason);

/// True when an entry of that name exists (resolved as above) and is not a directory.
bool fileExists(std::string_view name);

/// True when a plain file of that name exists (resolved as above, links followed): not a
/// directory, a FIFO, a device or a socket.
bool isPlainFile(std::string_view name);

/// Deletes the file. Returns false when there was none or the system refused.
bool deleteFile(std::string_view name);

}  // namespace vk::platform
