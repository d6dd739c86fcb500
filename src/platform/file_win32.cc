#include "platform/file_system.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/failure.h"
#include "platform/write_all_win32.h"

namespace vk::platform::filesys {

namespace {

// How long a replacement waits for another door that replaces the same file: one that holds
// it longer is taken to be stuck, and the replacement goes ahead without the lock.
constexpr DWORD kLockWaitMillis = 5000;
// How often, and how far apart, the rename of a one-step replacement is tried while the file is
// open elsewhere.
constexpr int kRenameTries = 20;
constexpr DWORD kRenameTryMillis = 5;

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

int lockForReplacing(const ReplaceTarget& t) {
  // A lock by the file's name, which every door that replaces it asks for; the system lets go
  // of it when a door dies holding it.
  std::string key = t.path;
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '/') c = '\\';
  }
  uint64_t hash = 1469598103934665603ull;
  for (char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  std::wstring name = L"Local\\vkarena-record-";
  for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(hash >> shift) & 15];
  HANDLE m = CreateMutexW(nullptr, FALSE, name.c_str());
  if (!m) return -1;
  DWORD r = WaitForSingleObject(m, kLockWaitMillis);
  if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
    CloseHandle(m);
    return -1;
  }
  return fdOf(m);
}

void releaseLock(int lock) {
  if (lock < 0) return;
  ReleaseMutex(handleOf(lock));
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
    throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(err));
  }
  // The new version, with the old one's attributes, takes its place in one rename: the record
  // is never missing, not even for a moment. (ReplaceFileW moves the old file out of the way
  // first: another door would find no record then, and change it without the lock.) The system
  // refuses the rename while anyone has the old file open, a door reading it say: a few tries
  // over a moment, then the file is rewritten in place.
  if (t.exists) SetFileAttributesW(wtmp.c_str(), t.mode);
  bool done = false;
  for (int tries = 0; !done && tries < kRenameTries; ++tries) {
    done = MoveFileExW(wtmp.c_str(), wpath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!done) {
      DWORD why = GetLastError();
      if (why != ERROR_ACCESS_DENIED && why != ERROR_SHARING_VIOLATION) break;
      Sleep(kRenameTryMillis);
    }
  }
  if (!done) {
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
  // The whole text first, then the cut: a door stopped between the two leaves the new text with
  // the end of the old one after it, which the readers never reach.
  DWORD err = writeAll(h, text);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(text.size());
  if (err == 0 && (!SetFilePointerEx(h, end, nullptr, FILE_BEGIN) || !SetEndOfFile(h))) err = GetLastError();
  if (err == 0 && !FlushFileBuffers(h)) err = GetLastError();
  CloseHandle(h);
  if (err != 0) throw Failure(FailureKind::fileNotWritable, std::string(name) + " cannot be written" + because(err));
}

}  // namespace vk::platform::filesys
