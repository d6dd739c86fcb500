// What files need of the operating system. The rules the door keeps (names in any case, only
// plain files, buffering, the choice between a one-step and an in-place replacement) are in
// file.cc, the same on every system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/open_mode.h"

namespace vk::platform::filesys {

/// Compares two names ignoring the case of a to z.
bool sameIgnoringCase(std::string_view a, std::string_view b);

/// True when an entry of that path exists, whatever it is (a link is not followed).
bool entryExists(const std::string& path);
/// The one entry of `dir` (empty: the current directory) whose name equals `part` ignoring
/// case; empty when none or several.
std::string matchIgnoringCase(const std::string& dir, std::string_view part);

enum class OpenError {
  none,
  notFound,      // no such file, or a part of its path is missing
  isDirectory,
  notPlainFile,  // a FIFO, a device or a socket under a file's name
  badName,       // a name the system cannot open as a file at all
  refused,       // the system refused it: `reason` says why
};

struct Opened {
  int fd = -1;
  OpenError error = OpenError::none;
  std::string reason;  // the system's words, for `refused`
};

/// Opens a plain file, never waiting (for a FIFO's other end, a device); anything but a plain
/// file is refused and left closed.
Opened openPlainFile(const std::string& path, OpenMode mode);

/// Reads up to `size` bytes: how many (0 at the end), or -1 with the reason.
long readFile(int fd, char* into, size_t size, std::string& reason);
/// False when nothing but a hole (zeros the file system does not store) is left from the read
/// position to the end; where the system cannot tell, true.
bool dataAhead(int fd);
/// Writes all of `bytes`; false with the reason when the system takes them not all.
bool writeFile(int fd, std::string_view bytes, std::string& reason);
/// Waits until the system has the file on disk; a file system that cannot sync counts as done.
bool syncFile(int fd, std::string& reason);
/// The file's length as the system knows it; 0 when it cannot tell.
int64_t fileLength(int fd);
/// Closes; false with the reason when the system reports a lost write.
bool closeFile(int fd, std::string& reason);

/// True when the path exists and is no directory.
bool isNonDirectory(const std::string& path);
bool removeFile(const std::string& path);
std::string workingDirectory();
/// The path named from a root: as it is when it names one, else from the current directory.
std::string absolute(const std::string& path);
bool changeDirectory(const std::string& dir, std::string& reason);

/// What a replacement needs to know of the file it replaces.
struct ReplaceTarget {
  std::string path;  // the file itself, links followed
  std::string dir;   // its directory, with a separator at the end, or empty for the current one
  std::string base;  // its name in that directory
  bool exists = false;
  bool plainFile = false;
  uint64_t links = 0;  // names the file has
  uint32_t owner = 0, group = 0, mode = 0;
};

/// Looks up the file at `path` (a resolved name), following links.
ReplaceTarget replaceTarget(const std::string& path);
/// What one look at a file's lock found.
enum class LockLook {
  held,     // the door holds it now, on the file the path names now: `lock` to release
  busy,     // another holds it
  moved,    // the door got it on a version that another replaced meanwhile: look again
  absent,   // there is no file at the path to lock
  refused,  // the system cannot lock the file: `reason` says why
};
/// Takes the exclusive lock on the file itself that every door changing it takes (and a parent
/// game can take too): flock on POSIX, LockFileEx on Windows. While another holds it, waits
/// about `waitMillis` at most (0: not at all) for it to let go, less when a stop comes; a file
/// that is not there (or that another has open for itself alone) is waited for as long before
/// the answer.
LockLook lookAtLock(const ReplaceTarget& t, int waitMillis, int& lock, std::string& reason);
void releaseLock(int lock);
/// Removes new versions that earlier doors left beside the file when they were killed while
/// writing.
void clearLeftovers(const ReplaceTarget& t);
/// Writes `text` as a new version beside the file, with its owner, group and mode, and renames
/// it over the file. False, with nothing changed and nothing left behind, when that cannot be
/// done here: the directory takes no new file, the owner cannot be kept, the rename is refused,
/// or the disk (or the user's quota) has no room for the whole text. Raises
/// Failure(fileNotWritable) naming `name`, with nothing left behind, when the system refuses the
/// text otherwise (an I/O error, a limit on the size of files): the old file is not touched then.
bool replaceInOneStep(std::string_view name, const ReplaceTarget& t, std::string_view text);
/// True when the file opens for writing (nothing written, nothing cut); else false with the
/// reason.
bool writableInPlace(const ReplaceTarget& t, std::string& reason);
/// True when the directory (empty: the current one) takes a new file; else false with the reason.
bool directoryTakesNewFile(const std::string& dir, std::string& reason);
/// True when a new version could be made beside the file with its owner and group; nothing is
/// left behind.
bool replaceableInOneStep(const ReplaceTarget& t);
/// Writes `text` over the file itself from its start, then cuts it to that length and syncs.
/// The room for a longer text is taken first, so that a full disk or a limit on the size of
/// files leaves the file as it was. Raises Failure(fileNotWritable) naming `name` when that
/// fails.
void rewriteInPlace(std::string_view name, const ReplaceTarget& t, std::string_view text);

}  // namespace vk::platform::filesys
