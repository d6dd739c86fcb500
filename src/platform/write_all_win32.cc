#include "platform/write_all_win32.h"

#include <windows.h>

namespace vk::platform {

DWORD writeAll(HANDLE handle, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    size_t left = bytes.size() - done;
    DWORD piece = left > 1u << 30 ? 1u << 30 : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!WriteFile(handle, bytes.data() + done, piece, &n, nullptr)) return GetLastError();
    if (n == 0) return ERROR_DISK_FULL;
    done += n;
  }
  return 0;
}

}  // namespace vk::platform
