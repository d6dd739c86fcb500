// The console's calls that fit its window to the screen and read its keys, behind pointers that
// tests replace: a test has no console of its own under Wine (the console a test program could
// make needs a window), so there a console of the test's making answers instead.
#pragma once

#include <windows.h>

namespace vk::platform::terminal::system {

struct ConsoleCalls {
  DWORD(WINAPI* processList)(LPDWORD, DWORD);  // the processes the console serves
  BOOL(WINAPI* getInfo)(HANDLE, PCONSOLE_SCREEN_BUFFER_INFO);
  COORD(WINAPI* largestWindow)(HANDLE);
  BOOL(WINAPI* setBufferSize)(HANDLE, COORD);
  BOOL(WINAPI* setWindow)(HANDLE, BOOL, const SMALL_RECT*);
  BOOL(WINAPI* inputEvents)(HANDLE, LPDWORD);
  BOOL(WINAPI* readInput)(HANDLE, PINPUT_RECORD, DWORD, LPDWORD);
  DWORD(WINAPI* wait)(HANDLE, DWORD);
};

/// The calls in use; the system's own unless a test set others.
ConsoleCalls& consoleCalls();
/// The system's own.
ConsoleCalls systemConsoleCalls();

/// Makes the console's window 80 x 25 where it can, as take() does: when the console is the
/// door's alone, its buffer at least that (a taller one keeps its height, and with it what
/// scrolled by), then the window, as far as the screen has room. Anything refused leaves the
/// console as far as it got; the door draws in whatever size it has.
void fitWindow(HANDLE out);

/// Keys from `in` from now on, as take() takes the console's (for tests, on a console of their
/// own making).
void useKeyboard(HANDLE in);

}  // namespace vk::platform::terminal::system
