// The line's own part on Windows for a serial device: the door's own COMn, or a COM handle a
// DOOR32.SYS hands down, for overlapped or for synchronous use.
#include "platform/line/line_comm_win32.h"

#include <windows.h>

#include <chrono>

#include "platform/line/line_core.h"
#include "platform/line/line_state_win32.h"
#include "platform/stop.h"
#include "platform/stop_win32.h"

namespace vk::platform {

namespace lines {

namespace {

HANDLE openOverlapped(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OVERLAPPED, nullptr);
}

}  // namespace

CommCalls systemCommCalls() {
  return CommCalls{openOverlapped, GetCommModemStatus, GetCommState, SetCommState, GetCommTimeouts,
                   SetCommTimeouts, EscapeCommFunction, GetCommMask, SetCommMask, WaitCommEvent,
                   PurgeComm, ClearCommError};
}

CommCalls& commCalls() {
  static CommCalls calls = systemCommCalls();
  return calls;
}

}  // namespace lines

namespace lines::comm {

namespace {

// How long a send that waits for the line waits between looks at the carrier and a stop.
constexpr DWORD kSendLookMillis = 100;
// How long the close waits for a cancelled read or status wait of a serial device to end.
constexpr ULONGLONG kCancelWaitMillis = 1000;
// How often the wait looks at a serial device handed down for synchronous use, which has no
// event to wait on (nor has a device whose read could not be started).
constexpr DWORD kSyncPollMillis = 20;
// Reads one look starts again at most after a line error aborted them.
constexpr int kAbortedReadRetries = 3;

using Clock = std::chrono::steady_clock;

// After a read or a write of the device failed with `err`: true when a line error (a framing
// error, an overrun, a break) aborted it, as a device with fAbortOnError set does, and the
// error is cleared, so that the device goes on. A BBS's setting is cleared at the start (see
// useComm), but a device may abort before that or set it again.
bool clearedAbort(DWORD err) {
  if (err != ERROR_OPERATION_ABORTED) return false;
  DWORD errors = 0;
  COMSTAT status{};
  return lines::commCalls().clearError(line.comm.handle, &errors, &status) != 0;
}

// After a read for synchronous use took nothing and no error, which a device that has gone
// gives too (Wine's port on a pseudo-terminal whose other side closed): true when the device's
// status says it has gone. A status the driver does not give (a virtual port's driver may not)
// is no hang-up: only the errors of a device that is not there, or a device that answers
// nothing at all.
bool syncDeviceGone() {
  lines::CommCalls& calls = lines::commCalls();
  HANDLE h = line.comm.handle;
  DWORD errors = 0;
  COMSTAT status{};
  if (calls.clearError(h, &errors, &status)) return false;
  switch (GetLastError()) {
    case ERROR_NOT_READY:             // Wine's port whose pseudo-terminal's other side closed
    case ERROR_DEVICE_NOT_CONNECTED:  // a USB adapter unplugged
    case ERROR_DEVICE_REMOVED:
    case ERROR_INVALID_HANDLE:        // no device behind the handle
      return true;
    default: break;
  }
  // Another error (ERROR_INVALID_FUNCTION or ERROR_NOT_SUPPORTED from a driver without the
  // call, ERROR_GEN_FAILURE or ERROR_BAD_COMMAND from some gone and some there): gone when
  // the device's settings cannot be read either.
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  return !calls.getState(h, &dcb);
}

// Starts the next read of the device, and takes what reads finished at once.
void startCommRead() {
  lines::Comm& c = line.comm;
  int aborted = 0;
  while (!c.readPending && !core.hungUp) {
    ResetEvent(c.readOv.hEvent);
    DWORD got = 0;
    if (ReadFile(c.handle, c.readBuf, sizeof c.readBuf, &got, c.overlapped ? &c.readOv : nullptr)) {
      if (got == 0) {
        // Nothing yet, and no read under way.
        if (!c.overlapped && syncDeviceGone()) core.hungUp = true;
        return;
      }
      c.arrived.append(c.readBuf, got);
      if (!c.overlapped) return;
      continue;
    }
    DWORD err = GetLastError();
    if (err == ERROR_IO_PENDING) {
      c.readPending = true;
      return;
    }
    if (clearedAbort(err)) {
      if (++aborted < kAbortedReadRetries) continue;
      return;  // tried again at the next look
    }
    core.hungUp = true;  // the device has gone
  }
}

// Takes the read under way when it has finished.
void collectCommRead() {
  lines::Comm& c = line.comm;
  if (!c.readPending) return;
  DWORD got = 0;
  if (GetOverlappedResult(c.handle, &c.readOv, &got, FALSE)) {
    c.readPending = false;
    c.arrived.append(c.readBuf, got);
    return;
  }
  DWORD err = GetLastError();
  if (err == ERROR_IO_INCOMPLETE) return;
  c.readPending = false;
  if (!clearedAbort(err)) core.hungUp = true;  // else the next look starts a read again
}

// Waits for an operation under way that was cancelled to end: until then the system may still
// write into its OVERLAPPED and its buffer. The read and the status wait share one event,
// which the other's end may have set: the operation's own state tells.
// A driver that never ends a cancelled request does not hold the door at its end: after a
// second the wait gives up (false), and the operation's event stays open.
bool waitEnded(OVERLAPPED& ov) {
  ULONGLONG until = GetTickCount64() + kCancelWaitMillis;
  while (!HasOverlappedIoCompleted(&ov)) {
    ResetEvent(ov.hEvent);
    if (HasOverlappedIoCompleted(&ov)) break;
    ULONGLONG now = GetTickCount64();
    if (now >= until) return false;
    WaitForSingleObject(ov.hEvent, static_cast<DWORD>(until - now));
  }
  return true;
}

// The device's event mask as it was before the door set its own.
void putMaskBack() {
  lines::Comm& c = line.comm;
  if (!c.maskSet) return;
  lines::commCalls().setMask(c.handle, c.maskSaved ? c.savedMask : 0);
  c.maskSet = false;
}

// Starts a wait for the carrier to change, on a device with modem lines.
void startStatusWait() {
  lines::Comm& c = line.comm;
  if (!core.modemLines || !c.overlapped || c.statusPending) return;
  ResetEvent(c.statusOv.hEvent);
  c.statusMask = 0;
  if (lines::commCalls().waitEvent(c.handle, &c.statusMask, &c.statusOv)) return;  // came at once
  if (GetLastError() == ERROR_IO_PENDING) c.statusPending = true;
}

void collectStatusWait() {
  lines::Comm& c = line.comm;
  if (!c.statusPending) return;
  DWORD ignored = 0;
  if (GetOverlappedResult(c.handle, &c.statusOv, &ignored, FALSE) || GetLastError() != ERROR_IO_INCOMPLETE) {
    c.statusPending = false;
  }
}

bool carrierDetected() {
  DWORD status = 0;
  return lines::commCalls().getModemStatus(line.comm.handle, &status) && (status & MS_RLSD_ON);
}

}  // namespace

void startReading() {
  startCommRead();
  startStatusWait();
}

bool gone() {
  collectCommRead();
  if (core.modemLines && !carrierDetected()) core.hungUp = true;
  return core.hungUp;
}

long readSome(char* data, size_t size) {
  lines::Comm& c = line.comm;
  collectCommRead();
  if (c.arrived.empty()) startCommRead();
  if (c.arrived.empty()) return core.hungUp ? -1 : 0;
  size_t n = c.arrived.size() < size ? c.arrived.size() : size;
  c.arrived.copy(data, n);
  c.arrived.erase(0, n);
  startCommRead();
  return static_cast<long>(n);
}

long writeSome(const char* data, DWORD piece, Clock::time_point deadline) {
  lines::Comm& c = line.comm;
  DWORD n = 0;
  // A write a line error aborted is taken for what it wrote, once the error is cleared.
  if (!c.overlapped) {
    if (WriteFile(c.handle, data, piece, &n, nullptr)) return static_cast<long>(n);
    return clearedAbort(GetLastError()) ? static_cast<long>(n) : -1;
  }
  ResetEvent(c.writeOv.hEvent);
  if (WriteFile(c.handle, data, piece, &n, &c.writeOv)) return static_cast<long>(n);
  if (DWORD err = GetLastError(); err != ERROR_IO_PENDING) return clearedAbort(err) ? 0 : -1;
  // Flow control or a slow line: the write goes on while the carrier and a stop are watched,
  // and the deadline.
  for (;;) {
    HANDLE hs[2] = {c.writeOv.hEvent, stopWakeEvent()};
    DWORD look = kSendLookMillis;
    if (deadline != Clock::time_point::max()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      look = left <= 0 ? 0 : left < static_cast<long long>(look) ? static_cast<DWORD>(left) : look;
    }
    WaitForMultipleObjects(hs[1] ? 2 : 1, hs, FALSE, look);
    if (GetOverlappedResult(c.handle, &c.writeOv, &n, FALSE)) return static_cast<long>(n);
    if (DWORD err = GetLastError(); err != ERROR_IO_INCOMPLETE) {
      return clearedAbort(err) ? static_cast<long>(n) : -1;
    }
    core.lastLook = -1;
    bool carrierGone = core.carrierMode == 1 && (core.hungUp || gone());
    if (carrierGone || stopRequested() || Clock::now() >= deadline) {
      // This write only: the read and the status wait under way go on.
      CancelIoEx(c.handle, &c.writeOv);
      GetOverlappedResult(c.handle, &c.writeOv, &n, TRUE);
      if (core.carrierMode == 1 && core.hungUp) core.gaveUp = true;
      if (stopRequested()) serviceStop();
      return core.gaveUp ? -1 : static_cast<long>(n);
    }
  }
}

HANDLE prepareWait(bool& ready, DWORD& pollMillis) {
  collectCommRead();
  collectStatusWait();
  if (!line.comm.readPending) startCommRead();
  startStatusWait();
  if (core.modemLines && !carrierDetected()) core.hungUp = true;
  ready = !line.comm.arrived.empty() || core.hungUp;
  // A device handed down for synchronous use has nothing to wait on, nor has one whose read a
  // line error left unstarted: it is looked at again in a moment.
  if (!line.comm.overlapped || !line.comm.readPending) pollMillis = kSyncPollMillis;
  // The carrier's change sets the read's event too (one event for both, see useComm).
  return line.comm.readPending ? line.comm.readOv.hEvent : nullptr;
}

void close() {
  lines::Comm& c = line.comm;
  // What is under way ends before its buffers, its events and the state go: the status wait (the
  // device's own mask back ends it, as any new mask does), then the read.
  bool ended = true;
  if (c.statusPending) {
    putMaskBack();
    CancelIoEx(c.handle, &c.statusOv);
    ended = waitEnded(c.statusOv);
  }
  if (c.readPending) {
    CancelIoEx(c.handle, &c.readOv);
    ended = waitEnded(c.readOv) && ended;
  }
  putMaskBack();
  if (c.restore) {
    // The device's settings as they were. The door's own port keeps DTR up, though: the BBS
    // decides about the call. A handle handed down is the BBS's, DTR as it had it.
    DCB back = c.savedDcb;
    if (c.owned && back.fDtrControl == DTR_CONTROL_DISABLE) back.fDtrControl = DTR_CONTROL_ENABLE;
    commCalls().setState(c.handle, &back);
    commCalls().setTimeouts(c.handle, &c.savedTimeouts);
  }
  // The status wait shares the read's event; an operation the driver never ended keeps it.
  if (ended && c.readOv.hEvent) CloseHandle(c.readOv.hEvent);
  if (c.writeOv.hEvent) CloseHandle(c.writeOv.hEvent);
  if (c.owned) CloseHandle(c.handle);  // the door's own COMn
}

}  // namespace lines::comm

}  // namespace vk::platform
