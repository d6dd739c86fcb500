#include "platform/file_system.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/failure.h"
#include "platform/stop_win32.h"
#include "platform/system_text_win32.h"
#include "platform/write_all_win32.h"

namespace vk::platform::filesys {

namespace {

// The byte of the record that its lock covers: far beyond any data, since the system's locks
// bar others' reads and writes of the bytes they cover, and a door that waits must still read
// the record (and a door at the start of its duel too). A parent game that locks the whole file
// covers it as well.
constexpr DWORD kLockOffsetHigh = 0x40000000;  // byte 2^62

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)); }
int fdOf(HANDLE h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)); }

std::string because(DWORD err) { return " (" + systemMessage(err) + ")"; }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The last part of a path.
std::string baseOf(const std::string& path) {
  size_t at = path.find_last_of("/\\");
  std::string base = at == std::string::npos ? path : path.substr(at + 1);
  if (base.size() >= 2 && base[1] == ':' && at == std::string::npos) base = base.substr(2);
  return base;
}

// A name the system takes for a device wherever it stands (NUL, CON, COM1, LPT1, ..., with
// any extension), or a path into the device namespace: never a plain file.
bool namesDevice(const std::string& path) {
  if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && (path[2] == '.' || path[2] == '?') &&
      isSeparator(path[3])) {
    return true;
  }
  std::string base = baseOf(path);
  size_t dot = base.find('.');
  std::string stem = base.substr(0, dot);
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == ':')) stem.pop_back();
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$") {
    return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '0' && stem[3] <= '9';
}

DWORD attributesOf(const std::string& path) { return GetFileAttributesW(wideName(path).c_str()); }

Opened refusedWith(DWORD err) {
  Opened o;
  o.reason = systemMessage(err);
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: o.error = OpenError::notFound; break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: o.error = OpenError::badName; break;
    default: o.error = OpenError::refused; break;
  }
  return o;
}

std::string tempSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static uint64_t state = GetTickCount64() ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
  std::string s;
  for (int i = 0; i < 6; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    s += kLetters[(state >> 33) % 36];
  }
  return s;
}

std::string leftoverPrefix(const ReplaceTarget& t) { return "." + t.base + ".new-"; }

// A new file beside the target, made for writing and never there before; INVALID_HANDLE_VALUE
// when the directory takes none.
HANDLE newVersion(const ReplaceTarget& t, std::string& path, DWORD flags = 0) {
  for (int tries = 0; tries < 20; ++tries) {
    path = t.dir + leftoverPrefix(t) + tempSuffix();
    HANDLE h = CreateFileW(wideName(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  return INVALID_HANDLE_VALUE;
}

// A file the sysop marked read-only is not written, by the door's own rule as by the system's
// (which lets an administrator, and Wine's root, write it all the same).
bool readOnly(const ReplaceTarget& t) {
  return t.exists && t.mode != INVALID_FILE_ATTRIBUTES && (t.mode & FILE_ATTRIBUTE_READONLY);
}

}  // namespace

// [SECTION] Names

bool entryExists(const std::string& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

// Windows finds names in any case by itself: whatever exists was found already.
std::string matchIgnoringCase(const std::string& dir, std::string_view part) {
  (void)dir;
  (void)part;
  return {};
}

bool isNonDirectory(const std::string& path) {
  DWORD a = attributesOf(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool removeFile(const std::string& path) { return !namesDevice(path) && DeleteFileW(wideName(path).c_str()); }

bool changeDirectory(const std::string& dir, std::string& reason) {
  if (SetCurrentDirectoryW(wideName(dir).c_str())) return true;
  reason = systemMessage(GetLastError());
  return false;
}

// The system's own reading of the path: from a drive (C:\dir), a share (\\server\share), the
// current drive's root (\dir), a drive's own current directory (D:dir) or the door's.
std::string absolute(const std::string& path) {
  std::wstring wide = wideName(path);
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  return narrowName(full);
}

std::string workingDirectory() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return {};
  std::wstring dir(n, L'\0');
  n = GetCurrentDirectoryW(n, dir.data());
  dir.resize(n);
  return narrowName(dir);
}

// [SECTION] Open files

Opened openPlainFile(const std::string& path, OpenMode mode) {
  if (namesDevice(path)) return Opened{-1, OpenError::notPlainFile, ""};
  DWORD a = attributesOf(path);
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
    Opened o;
    o.error = OpenError::isDirectory;
    o.reason = "a directory";
    return o;
  }
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) && mode != OpenMode::read) {
    return refusedWith(ERROR_ACCESS_DENIED);  // as Windows itself refuses it, also to Wine's root
  }
  DWORD access = 0, disposition = OPEN_EXISTING;
  switch (mode) {
    case OpenMode::read: access = GENERIC_READ; break;
    case OpenMode::write:  // emptied below: a file's attributes stay as they were
    case OpenMode::readWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case OpenMode::append:
      access = FILE_APPEND_DATA | SYNCHRONIZE;
      disposition = OPEN_ALWAYS;
      break;
  }
  HANDLE h = CreateFileW(wideName(path).c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return refusedWith(GetLastError());
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return Opened{-1, OpenError::notPlainFile, ""};
  }
  if (mode == OpenMode::write && !SetEndOfFile(h)) {
    DWORD err = GetLastError();
    CloseHandle(h);
    return refusedWith(err);
  }
  return Opened{fdOf(h), OpenError::none, ""};
}

long readFile(int fd, char* into, size_t size, std::string& reason) {
  DWORD n = 0;
  DWORD piece = size > 1u << 30 ? 1u << 30 : static_cast<DWORD>(size);
  if (!ReadFile(handleOf(fd), into, piece, &n, nullptr)) {
    DWORD err = GetLastError();
    if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return 0;
    reason = systemMessage(err);
    return -1;
  }
  return static_cast<long>(n);
}

bool dataAhead(int fd) {
  (void)fd;
  return true;  // the door's files are no sparse ones on Windows: every byte is read
}

bool writeFile(int fd, std::string_view bytes, std::string& reason) {
  DWORD err = writeAll(handleOf(fd), bytes);
  if (err != 0) reason = systemMessage(err);
  return err == 0;
}

bool syncFile(int fd, std::string& reason) {
  if (FlushFileBuffers(handleOf(fd))) return true;
  DWORD err = GetLastError();
  if (err == ERROR_INVALID_HANDLE || err == ERROR_INVALID_FUNCTION || err == ERROR_ACCESS_DENIED) return true;
  reason = systemMessage(err);
  return false;
}

int64_t fileLength(int fd) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(handleOf(fd), &size) ? static_cast<int64_t>(size.QuadPart) : 0;
}

bool closeFile(int fd, std::string& reason) {
  if (CloseHandle(handleOf(fd))) return true;
  reason = systemMessage(GetLastError());
  return false;
}

// [SECTION] Replacing a whole file

ReplaceTarget replaceTarget(const std::string& path) {
  ReplaceTarget t;
  t.path = path;
  std::wstring wide = wideName(path);
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n > 0 && !namesDevice(path)) {
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    full.resize(n);
    t.path = narrowName(full);
  }
  size_t at = t.path.find_last_of("/\\");
  t.dir = at == std::string::npos ? "" : t.path.substr(0, at + 1);
  t.base = at == std::string::npos ? t.path : t.path.substr(at + 1);
  if (namesDevice(path)) {
    t.exists = true;  // a device is there under any such name, and it is no plain file
    t.plainFile = false;
    return t;
  }
  DWORD a = attributesOf(t.path);
  t.exists = a != INVALID_FILE_ATTRIBUTES;
  if (t.exists) {
    t.plainFile = !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    t.mode = a;  // the file's attributes, kept by the replacement
    t.links = 1;
    HANDLE h = CreateFileW(wideName(t.path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info;
      if (GetFileInformationByHandle(h, &info)) t.links = info.nNumberOfLinks;
      CloseHandle(h);
    }
  }
  return t;
}

LockLook lookAtLock(const ReplaceTarget& t, int waitMillis, int& lock, std::string& reason) {
  if (namesDevice(t.path)) {
    reason = "not a plain file";
    return LockLook::refused;
  }
  HANDLE stop = stopWakeEvent();
  HANDLE h = CreateFileW(wideName(t.path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    bool gone = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
    if (gone || err == ERROR_SHARING_VIOLATION) {  // not there, or opened by another for itself
      DWORD wait = static_cast<DWORD>(waitMillis > 0 ? waitMillis : 0);
      if (stop) {
        WaitForSingleObject(stop, wait);
      } else {
        Sleep(wait);
      }
      return gone ? LockLook::absent : LockLook::busy;
    }
    reason = systemMessage(err);
    return LockLook::refused;
  }
  // Looked at again every millisecond while another holds it, until the wait is over or a stop
  // comes.
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(waitMillis > 0 ? waitMillis : 0);
  while (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    DWORD err = GetLastError();
    bool busy = err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING;
    if (busy && GetTickCount64() < until && !(stop && WaitForSingleObject(stop, 1) == WAIT_OBJECT_0)) {
      if (!stop) Sleep(1);
      continue;
    }
    CloseHandle(h);
    if (busy) return LockLook::busy;
    reason = systemMessage(err);
    return LockLook::refused;
  }
  // A door that replaced the file in one step while this one waited left the lock on a version
  // that is gone.
  BY_HANDLE_FILE_INFORMATION held{}, now{};
  HANDLE there = CreateFileW(wideName(t.path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool same = there != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &held) &&
              GetFileInformationByHandle(there, &now) && held.dwVolumeSerialNumber == now.dwVolumeSerialNumber &&
              held.nFileIndexHigh == now.nFileIndexHigh && held.nFileIndexLow == now.nFileIndexLow;
  if (there != INVALID_HANDLE_VALUE) CloseHandle(there);
  if (same) {
    lock = fdOf(h);
    return LockLook::held;
  }
  UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
  return LockLook::moved;
}

void releaseLock(int lock) {
  if (lock < 0) return;
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(handleOf(lock), 0, 1, 0, &at);
  CloseHandle(handleOf(lock));
}

void clearLeftovers(const ReplaceTarget& t) {
  std::string prefix = leftoverPrefix(t);
  WIN32_FIND_DATAW found;
  HANDLE f = FindFirstFileW(wideName(t.dir + prefix + "*").c_str(), &found);
  if (f == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> names;
  do {
    std::string n = narrowName(found.cFileName);
    if (n.size() == prefix.size() + 6 && sameIgnoringCase(std::string_view(n).substr(0, prefix.size()), prefix)) {
      names.push_back(n);
    }
  } while (FindNextFileW(f, &found));
  FindClose(f);
  for (const std::string& n : names) DeleteFileW(wideName(t.dir + n).c_str());
}

bool replaceInOneStep(std::string_view name, const ReplaceTarget& t, std::string_view text) {
  if (readOnly(t)) return false;
  std::string tmp;
  HANDLE h = newVersion(t, tmp);
  if (h == INVALID_HANDLE_VALUE) return false;  // the directory takes no new file
  DWORD err = writeAll(h, text);
  if (err == 0 && !FlushFileBuffers(h)) err = GetLastError();
  CloseHandle(h);
  std::wstring wtmp = wideName(tmp), wpath = wideName(t.path);
  if (err != 0) {
    DeleteFileW(wtmp.c_str());
    // A disk or a quota without room for a second copy: the old file stays for a rewrite in
    // place. Any other refusal leaves it alone.
    if (err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL) return false;
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(err));
  }
  // The new version, with the old one's attributes, takes its place in one rename: the record
  // is never missing, not even for a moment. (ReplaceFileW moves the old file out of the way
  // first: another door would find no record then.) Where the system refuses to rename over a
  // file that is open, as the door's own lock holds it (Wine, Windows before its POSIX-style
  // renames), the file is rewritten in place instead, at once.
  if (t.exists) SetFileAttributesW(wtmp.c_str(), t.mode);
  if (!MoveFileExW(wtmp.c_str(), wpath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    SetFileAttributesW(wtmp.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wtmp.c_str());
    return false;
  }
  // Where the system did not carry the attributes over (Wine does not), they are set again.
  if (t.exists && GetFileAttributesW(wpath.c_str()) != t.mode) SetFileAttributesW(wpath.c_str(), t.mode);
  return true;
}

bool writableInPlace(const ReplaceTarget& t, std::string& reason) {
  if (namesDevice(t.path)) {
    reason = "not a plain file";
    return false;
  }
  if (readOnly(t)) {
    reason = "read-only";
    return false;
  }
  HANDLE h = CreateFileW(wideName(t.path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason = systemMessage(GetLastError());
    return false;
  }
  CloseHandle(h);
  return true;
}

bool directoryTakesNewFile(const std::string& dir, std::string& reason) {
  ReplaceTarget probe;
  probe.dir = dir;
  if (!probe.dir.empty() && !isSeparator(probe.dir.back())) probe.dir += '\\';
  probe.base = "vkarena-probe";
  std::string path;
  HANDLE h = newVersion(probe, path, FILE_FLAG_DELETE_ON_CLOSE);
  if (h == INVALID_HANDLE_VALUE) {
    reason = systemMessage(GetLastError());
    return false;
  }
  CloseHandle(h);
  return true;
}

bool replaceableInOneStep(const ReplaceTarget& t) {
  if (readOnly(t)) return false;
  std::string reason;
  return directoryTakesNewFile(t.dir, reason);
}

void rewriteInPlace(std::string_view name, const ReplaceTarget& t, std::string_view text) {
  if (namesDevice(t.path)) throw Failure(FailureKind::fileNotWritable, std::string(name) + " is not a plain file");
  if (readOnly(t)) throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written (read-only)");
  HANDLE h = CreateFileW(wideName(t.path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                         t.exists ? OPEN_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(GetLastError()));
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " is not a plain file");
  }
  // The room first: a disk that has none for a longer text refuses it before a byte of the old
  // text is touched.
  LARGE_INTEGER was{}, end{}, start{};
  end.QuadPart = static_cast<LONGLONG>(text.size());
  if (GetFileSizeEx(h, &was) && end.QuadPart > was.QuadPart) {
    if (!SetFilePointerEx(h, end, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
      DWORD why = GetLastError();
      if (SetFilePointerEx(h, was, nullptr, FILE_BEGIN)) SetEndOfFile(h);
      CloseHandle(h);
      throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(why));
    }
    SetFilePointerEx(h, start, nullptr, FILE_BEGIN);
  }
  // The whole text first, then the cut: a door stopped between the two leaves the new text with
  // the end of the old one after it, which the readers never reach.
  DWORD err = writeAll(h, text);
  if (err == 0 && (!SetFilePointerEx(h, end, nullptr, FILE_BEGIN) || !SetEndOfFile(h))) err = GetLastError();
  if (err == 0 && !FlushFileBuffers(h)) err = GetLastError();
  CloseHandle(h);
  if (err != 0) throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(err));
}

}  // namespace vk::platform::filesys
