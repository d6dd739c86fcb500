// The system's calls of a serial device, behind pointers that tests replace: the carrier, the
// device's settings, the lines DTR and RTS, the events it reports, its status. The door's own
// opening of COMn too, so that a test can hand the driver a device of its own making.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace vk::platform::lines {

struct CommCalls {
  HANDLE (*open)(const std::wstring& path);  // opened for overlapped use; INVALID_HANDLE_VALUE
  BOOL(WINAPI* getModemStatus)(HANDLE, LPDWORD);
  BOOL(WINAPI* getState)(HANDLE, LPDCB);
  BOOL(WINAPI* setState)(HANDLE, LPDCB);
  BOOL(WINAPI* getTimeouts)(HANDLE, LPCOMMTIMEOUTS);
  BOOL(WINAPI* setTimeouts)(HANDLE, LPCOMMTIMEOUTS);
  BOOL(WINAPI* escape)(HANDLE, DWORD);
  BOOL(WINAPI* getMask)(HANDLE, LPDWORD);
  BOOL(WINAPI* setMask)(HANDLE, DWORD);  // a new mask ends a wait for an event under way
  BOOL(WINAPI* waitEvent)(HANDLE, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* purge)(HANDLE, DWORD);
  // Clears a line error (and with it the abort of every read and write that fAbortOnError
  // makes of one); fails once the device has gone, and where a driver does not do it.
  BOOL(WINAPI* clearError)(HANDLE, LPDWORD, LPCOMSTAT);
};

/// The calls in use; the system's own unless a test set others.
CommCalls& commCalls();
/// The system's own.
CommCalls systemCommCalls();

}  // namespace vk::platform::lines

// The line's serial part, for the rest of the Windows line: each as the line's own part does it
// (line_system.h), for the serial device that is open.
namespace vk::platform::lines::comm {

/// Starts reading, and watching the carrier, once the device is set up.
void startReading();
bool gone();
long readSome(char* data, size_t size);
long writeSome(const char* data, DWORD size, std::chrono::steady_clock::time_point deadline);
/// For the one wait, as prepareLineWait.
HANDLE prepareWait(bool& ready, DWORD& pollMillis);
void close();

}  // namespace vk::platform::lines::comm
