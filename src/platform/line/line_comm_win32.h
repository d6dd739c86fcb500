// The system's calls of a serial device, behind pointers that tests replace: the carrier, the
// device's settings, the lines DTR and RTS, the events it reports, its status. The door's own
// opening of COMn too, so that a test can hand the driver a device of its own making.
#pragma once

#include <windows.h>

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
