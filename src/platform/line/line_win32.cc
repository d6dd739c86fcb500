// The line's own part on Windows: a Winsock socket, a pipe read by a thread of the door's, or the
// console itself; a serial device's part is line_comm_win32.cc.
#include "platform/line/line_system.h"

#include <winsock2.h>
#include <windows.h>

#include <thread>

#include "platform/line/line.h"
#include "platform/line/line_comm_win32.h"
#include "platform/line/line_core.h"
#include "platform/line/line_state_win32.h"
#include "platform/line/line_wait_win32.h"
#include "platform/stop_win32.h"

namespace vk::platform {

namespace lines {

Line line;

bool startWinsock() {
  static bool started = false;
  if (started) return true;
  WSADATA data;
  started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  return started;
}

namespace {

constexpr size_t kInputChunk = 256;

// Reads the socket's network events; a close by the far end is noted.
void takeNetworkEvents() {
  WSANETWORKEVENTS events{};
  if (WSAEnumNetworkEvents(line.sock, line.netEvent, &events) != 0) return;
  if (events.lNetworkEvents & FD_CLOSE) core.hungUp = true;
}

bool socketHasBytes() {
  u_long n = 0;
  return ioctlsocket(line.sock, FIONREAD, &n) == 0 && n > 0;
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

void startReading() {
  if (line.kind == Kind::comm) {
    comm::startReading();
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
  if (core.inNext < core.in.size() || core.hungUp) {
    ready = true;
    return nullptr;
  }
  switch (line.kind) {
    case Kind::socket:
      // The events are read (and the event reset) before the look at the bytes: a byte that
      // comes after the look sets the event again.
      takeNetworkEvents();
      ready = core.hungUp || socketHasBytes();
      return line.netEvent;
    case Kind::comm: return comm::prepareWait(ready, pollMillis);
    case Kind::pipe: {
      std::lock_guard<std::mutex> hold(line.reader->lock);
      ready = !line.reader->data.empty() || line.reader->ended;
      return line.reader->event;
    }
    case Kind::console:
      // Signalled while input records wait, keys or not: the reading takes them all.
      return line.in;
    case Kind::none: break;
  }
  return nullptr;
}

namespace system {

bool farEndGone() {
  switch (line.kind) {
    case Kind::socket: takeNetworkEvents(); break;
    case Kind::comm: comm::gone(); break;
    case Kind::pipe: {
      std::lock_guard<std::mutex> hold(line.reader->lock);
      if (line.reader->ended && line.reader->data.empty()) core.hungUp = true;
      break;
    }
    case Kind::console:
    case Kind::none: break;
  }
  return core.hungUp;
}

long readSome(char* data, size_t size) {
  switch (line.kind) {
    case Kind::socket: {
      int n = recv(line.sock, data, static_cast<int>(size), 0);
      if (n > 0) return n;
      if (n == 0) return -1;
      int err = WSAGetLastError();
      return err == WSAEWOULDBLOCK || err == WSAEINTR ? 0 : -1;
    }
    case Kind::comm: return comm::readSome(data, size);
    case Kind::pipe: {
      PipeReader& r = *line.reader;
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
        int len = WideCharToMultiByte(core.utf8 ? CP_UTF8 : 437, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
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

long writeSome(const char* data, size_t size, std::chrono::steady_clock::time_point deadline) {
  DWORD piece = size > 1u << 20 ? 1u << 20 : static_cast<DWORD>(size);
  switch (line.kind) {
    case Kind::socket: {
      int n = send(line.sock, data, static_cast<int>(piece), 0);
      if (n >= 0) return n;
      return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
    }
    case Kind::comm: return comm::writeSome(data, piece, deadline);
    case Kind::pipe:
    case Kind::console: {
      // A pipe or the console takes all or fails: one that takes nothing has gone.
      DWORD n = 0;
      return WriteFile(line.out, data, piece, &n, nullptr) && n > 0 ? static_cast<long>(n) : -1;
    }
    case Kind::none: break;
  }
  return -1;
}

Waited waitToWrite(int millis) {
  if (line.kind != Kind::socket) return Waited::ready;  // a serial device's write waited already
  takeNetworkEvents();
  if (core.hungUp) return Waited::gone;
  HANDLE hs[2] = {line.netEvent, stopWakeEvent()};
  DWORD r = WaitForMultipleObjects(hs[1] ? 2 : 1, hs, FALSE, static_cast<DWORD>(millis));
  return r == WAIT_TIMEOUT ? Waited::nothing : Waited::ready;
}

// Every look at the line takes what waits without waiting (a socket's non-blocking receive, what
// a port's or a pipe's reader has collected): a look that found nothing holds for nothing.
bool emptyLooksHold() { return false; }

void callerUtf8Changed(bool on) {
  if (line.kind == Kind::console) SetConsoleOutputCP(on ? CP_UTF8 : 437);
}

void close() {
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
    case Kind::comm: comm::close(); break;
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

}  // namespace system

}  // namespace lines

int lineFd() { return lines::line.number; }

int lineOutFd() { return -1; }

}  // namespace vk::platform
