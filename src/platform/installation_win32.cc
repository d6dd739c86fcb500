#include "platform/installation.h"

#include <windows.h>

#include "platform/write_all_win32.h"

namespace vk::platform {

namespace {

// The folder vkarena.exe was started from: the package unzips to one folder, wherever the
// sysop puts it, with the screens and the guide beside the door; in the program's code page, as
// every name the door opens. Empty when Windows cannot say.
std::string programFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  path.resize(slash);
  return narrowName(path);
}

}  // namespace

std::string installedScreenDirectory() {
  std::string folder = programFolder();
  return folder.empty() ? std::string() : folder + "\\screens";
}

std::string furtherReading() {
  std::string folder = programFolder();
  return "the sysop's guide,\n" + (folder.empty() ? std::string("sysop-guide.md") : folder + "\\sysop-guide.md");
}

}  // namespace vk::platform
