#include "platform/stop.h"
#include "platform/stop_testing.h"
#include "platform/stop_win32.h"

#include <windows.h>

#include <atomic>

namespace vk::platform {

namespace {

std::atomic<bool> requested{false};
std::atomic<bool> resized{false};
HANDLE wakeEvent = nullptr;

// Ctrl-C, Ctrl-Break, the console window closed, the user logging off, the system shutting
// down: each asks for the door's end. The handler runs on a thread of its own; it records the
// request and wakes the door's wait, and the door's own thread ends the door. For a close, a
// log-off or a shut-down the system ends the process once the handler returns: the handler
// waits meanwhile, so that the door's orderly end (which exits the process) comes first.
BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      requested = true;
      if (wakeEvent) SetEvent(wakeEvent);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      requested = true;
      if (wakeEvent) SetEvent(wakeEvent);
      Sleep(4000);  // the system allows some 5 seconds
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void installStopSignals() {
  if (!wakeEvent) wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Ctrl-C may have been switched off for the process by whoever started it: on again.
  SetConsoleCtrlHandler(nullptr, FALSE);
  static bool installed = false;
  if (!installed) installed = SetConsoleCtrlHandler(onControl, TRUE) != 0;
  // No message box of the system's ever waits for a sysop at an unattended node.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // A request that came before the event existed wakes the next wait all the same.
  if (requested && wakeEvent) SetEvent(wakeEvent);
}

bool stopRequested() { return requested; }

// Windows has no descriptor for it: the waits use stopWakeEvent().
int stopWakeFd() { return -1; }

HANDLE stopWakeEvent() { return wakeEvent; }

void drainStopWake() {
  if (wakeEvent) ResetEvent(wakeEvent);
  // A request recorded stays; its wake too, for the next wait.
  if (requested && wakeEvent) SetEvent(wakeEvent);
}

void noteResize() { resized = true; }

bool takeResizeRequest() { return resized.exchange(false); }

void clearStopRequest() {
  requested = false;
  if (wakeEvent) ResetEvent(wakeEvent);
}

}  // namespace vk::platform
