#include "platform/wait/wait.h"

#include <winsock2.h>
#include <windows.h>

#include "platform/console/console.h"
#include "platform/console/terminal_system_win32.h"
#include "platform/line/line.h"
#include "platform/line/line_wait_win32.h"
#include "platform/stop.h"
#include "platform/stop_win32.h"

namespace vk::platform {

// One wait for whatever comes first: the caller's line, the console's keyboard, a stop. The
// line's driver says what to wait on for its kind (an event of its socket, of a read under way,
// of its reader thread), and when something is there already, so that nothing waits in vain.
void waitForInput(int maxMillis) {
  serviceStop();
  flushLineOutput();
  refreshConsole();
  if (localKeyWaiting()) return;
  HANDLE handles[4];
  DWORD n = 0;
  DWORD lineAt = MAXIMUM_WAIT_OBJECTS;
  bool lineReady = false;
  DWORD linePoll = INFINITE;
  if (lineFd() >= 0) {
    HANDLE h = lines::prepareLineWait(lineReady, linePoll);
    if (h) {
      lineAt = n;
      handles[n++] = h;
    }
  }
  DWORD keyboardAt = MAXIMUM_WAIT_OBJECTS;
  bool keysKept = false;
  if (localInputFd() >= 0) {
    if (HANDLE h = terminal::system::inputHandle()) {
      keyboardAt = n;
      handles[n++] = h;
    }
    // Keys already taken from the console, which its handle no longer tells of.
    keysKept = terminal::system::keysKept();
  }
  if (HANDLE h = stopWakeEvent()) handles[n++] = h;
  DWORD wait = lineReady || keysKept ? 0 : maxMillis < 0 ? INFINITE : static_cast<DWORD>(maxMillis);
  if (linePoll < wait) wait = linePoll;
  DWORD r = n > 0 ? WaitForMultipleObjects(n, handles, FALSE, wait) : (Sleep(wait), WAIT_TIMEOUT);
  if (lineReady || (lineAt < n && r == WAIT_OBJECT_0 + lineAt)) noteLineAlive();
  // What the wait found on the keyboard: none when it timed out. Woken by anything else, the door
  // looks there again (the wait names only the first of the handles that are signalled).
  if (keyboardAt < n) noteLocalKeysWait(r != WAIT_TIMEOUT);
  drainStopWake();
  serviceStop();
}

}  // namespace vk::platform
