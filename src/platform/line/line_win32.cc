#include "platform/line/line.h"

#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/line/caller_coding.h"
#include "platform/line/line_comm_win32.h"
#include "platform/line/line_state_win32.h"
#include "platform/line/line_testing.h"
#include "platform/line/line_wait_win32.h"
#include "platform/program.h"
#include "platform/stop.h"
#include "platform/stop_win32.h"
#include "platform/write_all_win32.h"

namespace vk::platform {

namespace lines {

Line line;

void registerLineRestore() { atProgramEnd(closePort); }

bool startWinsock() {
  static bool started = false;
  if (started) return true;
  WSADATA data;
  started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  return started;
}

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

using lines::Kind;
using lines::line;
using lines::Line;

namespace {

// Bytes collected before they go out in one write, and read at a time.
constexpr size_t kOutputChunk = 512;
constexpr size_t kInputChunk = 256;
// Pieces of input one look at the line reads at most before it returns to the game.
constexpr int kPiecesPerLook = 16;
// How long the close waits for a line to take what is still to go out.
constexpr int kClosingFlushMillis = 40;
// How long a send that waits for the line waits between looks at the carrier and a stop.
constexpr DWORD kSendLookMillis = 100;
// How long the close waits for a cancelled read or status wait of a serial device to end.
constexpr ULONGLONG kCancelWaitMillis = 1000;
// How often the wait looks at a serial device handed down for synchronous use, which has no
// event to wait on (nor has a device whose read could not be started).
constexpr DWORD kSyncPollMillis = 20;
// Reads one look starts again at most after a line error aborted them.
constexpr int kAbortedReadRetries = 3;

DriverCounts counts;
std::string* sendSink = nullptr;

using Clock = std::chrono::steady_clock;

bool isOpen() { return line.kind != Kind::none; }

// [SECTION] Serial devices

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
  while (!c.readPending && !line.hungUp) {
    ResetEvent(c.readOv.hEvent);
    DWORD got = 0;
    if (ReadFile(c.handle, c.readBuf, sizeof c.readBuf, &got, c.overlapped ? &c.readOv : nullptr)) {
      if (got == 0) {
        // Nothing yet, and no read under way.
        if (!c.overlapped && syncDeviceGone()) line.hungUp = true;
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
    line.hungUp = true;  // the device has gone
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
  if (!clearedAbort(err)) line.hungUp = true;  // else the next look starts a read again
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
  if (!line.modemLines || !c.overlapped || c.statusPending) return;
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

// [SECTION] Sockets

// Reads the socket's network events; a close by the far end is noted.
void takeNetworkEvents() {
  WSANETWORKEVENTS events{};
  if (WSAEnumNetworkEvents(line.sock, line.netEvent, &events) != 0) return;
  if (events.lNetworkEvents & FD_CLOSE) line.hungUp = true;
}

bool socketHasBytes() {
  u_long n = 0;
  return ioctlsocket(line.sock, FIONREAD, &n) == 0 && n > 0;
}

// [SECTION] The far end

// True when the far end has gone, as far as one look without waiting can tell; a look that
// finds it gone is never forgotten. One look holds until the clock moves on.
bool farEndGone() {
  if (line.hungUp) return true;
  long now = coarseMillis();
  if (now == line.lastLook) return false;
  line.lastLook = now;
  switch (line.kind) {
    case Kind::socket: takeNetworkEvents(); break;
    case Kind::comm:
      collectCommRead();
      if (line.modemLines && !carrierDetected()) line.hungUp = true;
      break;
    case Kind::pipe: {
      std::lock_guard<std::mutex> hold(line.reader->lock);
      if (line.reader->ended && line.reader->data.empty()) line.hungUp = true;
      break;
    }
    case Kind::console:
    case Kind::none: break;
  }
  return line.hungUp;
}

// Writes some of the bytes: how many (0: the line takes none just now), -1 when the line is
// gone. A write that the device holds (flow control) waits until `deadline` at most.
long writeSome(const char* data, size_t size, Clock::time_point deadline) {
  DWORD piece = size > 1u << 20 ? 1u << 20 : static_cast<DWORD>(size);
  switch (line.kind) {
    case Kind::socket: {
      int n = send(line.sock, data, static_cast<int>(piece), 0);
      if (n >= 0) return n;
      return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
    }
    case Kind::comm: {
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
      // Flow control or a slow line: the write goes on while the carrier and a stop are
      // watched, and the deadline.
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
        line.lastLook = -1;
        if ((line.carrierMode == 1 && farEndGone()) || stopRequested() || Clock::now() >= deadline) {
          // This write only: the read and the status wait under way go on.
          CancelIoEx(c.handle, &c.writeOv);
          GetOverlappedResult(c.handle, &c.writeOv, &n, TRUE);
          if (line.carrierMode == 1 && line.hungUp) line.gaveUp = true;
          if (stopRequested()) serviceStop();
          return line.gaveUp ? -1 : static_cast<long>(n);
        }
      }
    }
    case Kind::pipe:
    case Kind::console: {
      DWORD n = 0;
      return WriteFile(line.out, data, piece, &n, nullptr) ? static_cast<long>(n) : -1;
    }
    case Kind::none: break;
  }
  return -1;
}

// Reads what has come: how many bytes (0: none yet), -1 when the far end has gone.
long readSome(char* data, size_t size) {
  switch (line.kind) {
    case Kind::socket: {
      int n = recv(line.sock, data, static_cast<int>(size), 0);
      if (n > 0) return n;
      if (n == 0) return -1;
      int err = WSAGetLastError();
      return err == WSAEWOULDBLOCK || err == WSAEINTR ? 0 : -1;
    }
    case Kind::comm: {
      lines::Comm& c = line.comm;
      collectCommRead();
      if (c.arrived.empty()) startCommRead();
      if (c.arrived.empty()) return line.hungUp ? -1 : 0;
      size_t n = c.arrived.size() < size ? c.arrived.size() : size;
      c.arrived.copy(data, n);
      c.arrived.erase(0, n);
      startCommRead();
      return static_cast<long>(n);
    }
    case Kind::pipe: {
      lines::PipeReader& r = *line.reader;
      std::lock_guard<std::mutex> hold(r.lock);
      if (r.data.empty()) {
        if (!r.ended) ResetEvent(r.event);
        return r.ended ? -1 : 0;
      }
      size_t n = r.data.size() < size ? r.data.size() : size;
      r.data.copy(data, n);
      r.data.erase(0, n);
      if (r.data.empty() && !r.ended) ResetEvent(r.event);
      return static_cast<long>(n);
    }
    case Kind::console: {
      // The caller at the console: the keys as a terminal sends them.
      std::string got;
      DWORD waiting = 0;
      while (got.size() < size && GetNumberOfConsoleInputEvents(line.in, &waiting) && waiting > 0) {
        INPUT_RECORD r;
        DWORD n = 0;
        if (!ReadConsoleInputW(line.in, &r, 1, &n) || n == 0) break;
        if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) continue;
        wchar_t c = r.Event.KeyEvent.uChar.UnicodeChar;
        const char* seq = nullptr;
        switch (r.Event.KeyEvent.wVirtualKeyCode) {
          case VK_UP: seq = "\x1b[A"; break;
          case VK_DOWN: seq = "\x1b[B"; break;
          case VK_RIGHT: seq = "\x1b[C"; break;
          case VK_LEFT: seq = "\x1b[D"; break;
          default: break;
        }
        if (c == 0) {
          if (seq) got += seq;
          continue;
        }
        char bytes[8];
        int len = WideCharToMultiByte(line.utf8 ? CP_UTF8 : 437, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
        if (len > 0) got.append(bytes, static_cast<size_t>(len));
      }
      size_t n = got.size() < size ? got.size() : size;
      got.copy(data, n);
      return static_cast<long>(n);
    }
    case Kind::none: break;
  }
  return -1;
}

// Writes out the collected bytes, waiting for the line as long as it takes (`limit` bounds the
// wait on the way out). Under carrier mode 1 a wait gives up once the far end is gone: false.
bool writeOut(std::chrono::milliseconds limit = std::chrono::milliseconds(0)) {
  auto start = Clock::now();
  bool bounded = limit.count() > 0;
  Clock::time_point deadline = bounded ? start + limit : Clock::time_point::max();
  size_t done = 0;
  bool ok = true;
  while (done < line.out_.size()) {
    long n = writeSome(line.out_.data() + done, line.out_.size() - done, deadline);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0 && (line.kind == Kind::socket || line.kind == Kind::comm)) {
      // The far end takes nothing just now: wait for it, watching the carrier and a stop (a
      // serial device's write waited a moment already).
      line.lastLook = -1;
      if (line.carrierMode == 1 && farEndGone()) {
        line.gaveUp = true;
        ok = false;
        break;
      }
      if (line.hungUp) break;
      if (bounded && std::chrono::steady_clock::now() - start > limit) {
        ok = false;
        break;
      }
      if (line.kind == Kind::socket) {
        HANDLE hs[2] = {line.netEvent, stopWakeEvent()};
        WaitForMultipleObjects(hs[1] ? 2 : 1, hs, FALSE, bounded ? 2 : kSendLookMillis);
      }
      if (!bounded) serviceStop();
      continue;
    }
    line.hungUp = true;  // the line is gone
    if (line.carrierMode == 1) {
      line.gaveUp = true;
      ok = false;
    }
    break;
  }
  line.out_.clear();
  return ok;
}

void pipeReaderThread(std::shared_ptr<lines::PipeReader> reader, HANDLE in) {
  char buf[kInputChunk];
  for (;;) {
    DWORD n = 0;
    bool ok = ReadFile(in, buf, sizeof buf, &n, nullptr) != 0;
    // A read of nothing is a write of nothing from the far side where the pipe is still there
    // (a pipe of the system's answers a look then), and the end elsewhere: under Wine a pipe of
    // the host's gives a read of nothing at its end, and answers no look (ERROR_NOT_SUPPORTED),
    // as a file does; a pipe of the system's that has ended fails the look (ERROR_BROKEN_PIPE).
    if (ok && n == 0) {
      DWORD waiting = 0;
      if (PeekNamedPipe(in, nullptr, 0, nullptr, &waiting, nullptr)) continue;
    }
    std::lock_guard<std::mutex> hold(reader->lock);
    if (!ok || n == 0) {
      // The pipe's end: a broken pipe, or a read of nothing that no pipe still there explains.
      reader->ended = true;
      SetEvent(reader->event);
      return;
    }
    reader->data.append(buf, n);
    SetEvent(reader->event);
  }
}

}  // namespace

namespace lines {

void startReading() {
  if (line.kind == Kind::comm) {
    startCommRead();
    startStatusWait();
  } else if (line.kind == Kind::pipe) {
    line.reader = std::make_shared<PipeReader>();
    line.reader->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The thread blocks in its read for as long as the pipe is there; it ends with the program.
    std::thread(pipeReaderThread, line.reader, line.in).detach();
  }
}

HANDLE prepareLineWait(bool& ready, DWORD& pollMillis) {
  ready = false;
  pollMillis = INFINITE;
  if (line.inNext < line.in_.size() || line.hungUp) {
    ready = true;
    return nullptr;
  }
  switch (line.kind) {
    case Kind::socket:
      // The events are read (and the event reset) before the look at the bytes: a byte that
      // comes after the look sets the event again.
      takeNetworkEvents();
      ready = line.hungUp || socketHasBytes();
      return line.netEvent;
    case Kind::comm:
      collectCommRead();
      collectStatusWait();
      if (!line.comm.readPending) startCommRead();
      startStatusWait();
      if (line.modemLines && !carrierDetected()) line.hungUp = true;
      ready = !line.comm.arrived.empty() || line.hungUp;
      // A device handed down for synchronous use has nothing to wait on, nor has one whose read
      // a line error left unstarted: it is looked at again in a moment.
      if (!line.comm.overlapped || !line.comm.readPending) pollMillis = kSyncPollMillis;
      // The carrier's change sets the read's event too (one event for both, see openPort).
      return line.comm.readPending ? line.comm.readOv.hEvent : nullptr;
    case Kind::pipe: {
      std::lock_guard<std::mutex> hold(line.reader->lock);
      ready = !line.reader->data.empty() || line.reader->ended;
      return line.reader->event;
    }
    case Kind::console: {
      // Signalled while input records wait, keys or not: the reading takes them all.
      return line.in;
    }
    case Kind::none: break;
  }
  return nullptr;
}

}  // namespace lines

void setCarrierMode(int16_t mode) { line.carrierMode = mode; }

void setCallerUtf8(bool on) {
  line.utf8 = on;
  line.utf8In = common::Utf8ToCp437{};
  if (line.kind == Kind::console) SetConsoleOutputCP(on ? CP_UTF8 : 437);
}

int16_t carrierLost() {
  ++counts.carrierTests;
  if (!isOpen()) return 0;
  return farEndGone() ? 1 : 0;
}

int16_t carrierLostNow() {
  if (!isOpen()) return 0;
  line.lastLook = -1;
  return farEndGone() ? 1 : 0;
}

int16_t sendByte(uint8_t byte) {
  ++counts.sends;
  if (!isOpen()) {
    if (sendSink) *sendSink += static_cast<char>(byte);
    return 1;
  }
  if (line.gaveUp) return 0;
  putCallerByte(byte, line.telnet, line.utf8, line.out_);
  if (line.out_.size() >= kOutputChunk && !writeOut()) return 0;
  return 1;
}

size_t sendBytes(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (carrierLost() != 0 || sendByte(static_cast<uint8_t>(bytes[i])) == 0) return i;
  }
  return bytes.size();
}

bool flushLineOutput() {
  if (!isOpen() || line.out_.empty()) return true;
  return writeOut();
}

int16_t byteWaiting() {
  if (!isOpen()) return 0;
  flushLineOutput();
  if (line.inNext < line.in_.size()) return 1;
  line.in_.clear();
  line.inNext = 0;
  char buf[kInputChunk];
  for (int piece = 0; piece < kPiecesPerLook; ++piece) {
    serviceStop();
    long n = readSome(buf, sizeof buf);
    if (n <= 0) {
      if (n < 0) line.hungUp = true;
      return 0;
    }
    std::string_view got(buf, static_cast<size_t>(n));
    if (!line.telnet && !line.utf8) {
      line.in_.assign(got);
      return 1;
    }
    takeCallerBytes(got, line.telnet, line.utf8, line.telnetIn, line.utf8In, line.in_);
    if (!line.in_.empty()) return 1;
  }
  return 0;
}

uint8_t readByte() {
  if (line.inNext >= line.in_.size() && !byteWaiting()) return 0;
  return static_cast<uint8_t>(line.in_[line.inNext++]);
}

void closePort() {
  if (!isOpen()) return;
  if (!line.hungUp) writeOut(std::chrono::milliseconds(kClosingFlushMillis));
  switch (line.kind) {
    case Kind::socket:
      // Blocking again, as the BBS handed it down; a socket of the door's own is closed.
      WSAEventSelect(line.sock, nullptr, 0);
      if (line.ownsSocket) {
        closesocket(line.sock);
      } else {
        u_long blocking = 0;
        ioctlsocket(line.sock, FIONBIO, &blocking);
      }
      if (line.netEvent != WSA_INVALID_EVENT) WSACloseEvent(line.netEvent);
      break;
    case Kind::comm: {
      lines::Comm& c = line.comm;
      // What is under way ends before its buffers, its events and the state go: the status
      // wait (the device's own mask back ends it, as any new mask does), then the read.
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
        // The device's settings as they were. The door's own port keeps DTR up, though: the
        // BBS decides about the call. A handle handed down is the BBS's, DTR as it had it.
        DCB back = c.savedDcb;
        if (c.owned && back.fDtrControl == DTR_CONTROL_DISABLE) back.fDtrControl = DTR_CONTROL_ENABLE;
        lines::commCalls().setState(c.handle, &back);
        lines::commCalls().setTimeouts(c.handle, &c.savedTimeouts);
      }
      // The status wait shares the read's event; an operation the driver never ended keeps it.
      if (ended && c.readOv.hEvent) CloseHandle(c.readOv.hEvent);
      if (c.writeOv.hEvent) CloseHandle(c.writeOv.hEvent);
      if (c.owned) CloseHandle(c.handle);  // the door's own COMn
      break;
    }
    case Kind::console:
      if (line.consoleModes) {
        SetConsoleMode(line.in, line.savedInMode | ENABLE_EXTENDED_FLAGS);
        SetConsoleMode(line.out, line.savedOutMode);
        if (line.savedOutputCp) SetConsoleOutputCP(line.savedOutputCp);
      }
      break;
    case Kind::pipe:
    case Kind::none: break;
  }
  // A pipe's reader thread keeps its handle and its share of the state until the program ends.
  line = Line{};
}

int lineFd() { return line.number; }

int lineOutFd() { return -1; }

void noteLineAlive() {
  if (isOpen() && !line.hungUp && !line.modemLines) line.lastLook = coarseMillis();
}

// On Windows every look at the line takes what waits without waiting (a socket's non-blocking
// receive, what a port's or a pipe's reader has collected): the wait's report skips no look.
void noteLineWait(bool reported) { (void)reported; }

DriverCounts driverCounts() { return counts; }
void captureSendsWithoutPort(std::string* sink) { sendSink = sink; }
void resetDriverCounts() { counts = DriverCounts{}; }

}  // namespace vk::platform
