// The console's calls that read its keys, behind pointers that tests replace: a test has no console of its own under Wine (the console a test program could
// make needs a window), so there a console of the test's making answers instead.
#pragma once

#include <windows.h>

namespace vk::platform::terminal::system {

struct ConsoleCalls {
  BOOL(WINAPI* inputEvents)(HANDLE, LPDWORD);
  BOOL(WINAPI* readInput)(HANDLE, PINPUT_RECORD, DWORD, LPDWORD);
  DWORD(WINAPI* wait)(HANDLE, DWORD);
};

/// The calls in use; the system's own unless a test set others.
ConsoleCalls& consoleCalls();
/// The system's own.
ConsoleCalls systemConsoleCalls();

/// Keys from `in` from now on, as take() takes the console's (for tests, on a console of their
/// own making).
void useKeyboard(HANDLE in);

}  // namespace vk::platform::terminal::system
