#include "platform/installation.h"

#include <windows.h>

#include "platform/system_text_win32.h"

namespace vk::platform {

namespace {

// True when every character of `name` has a byte of the program's code page, in which the door
// names its files.
bool fitsCodePage(const std::wstring& name) {
  BOOL lost = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), static_cast<int>(name.size()), nullptr, 0, nullptr,
                      &lost);
  return !lost;
}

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
  if (!fitsCodePage(path)) {
    // A folder whose name the code page cannot write (C:\Users\Жанна\doors on a western
    // system): its short name, which it can.
    std::wstring shortName(MAX_PATH, L'\0');
    DWORD n = GetShortPathNameW(path.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    if (n > 0 && n < shortName.size()) {
      shortName.resize(n);
      if (fitsCodePage(shortName)) path = shortName;
    }
  }
  return narrowName(path);
}

}  // namespace

std::string installedScreenDirectory() {
  std::string folder = programFolder();
  return folder.empty() ? std::string() : folder + "\\screens\\";
}

std::string furtherReading() {
  std::string folder = programFolder();
  return "the sysop's guide, " + (folder.empty() ? std::string("sysop-guide.md") : folder + "\\sysop-guide.md");
}

}  // namespace vk::platform
