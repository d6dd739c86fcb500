#include "platform/line/line.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <afunix.h>
#include <windows.h>
#include <winternl.h>

#include <chrono>
#include <cstdint>

#include "platform/line/line_comm_win32.h"
#include "platform/line/line_core.h"
#include "platform/line/line_state_win32.h"
#include "platform/stop.h"
#include "platform/stop_win32.h"
#include "platform/system_text_win32.h"
#include "platform/write_all_win32.h"

namespace vk::platform {

using lines::Kind;
using lines::line;
using lines::Line;
using lines::registerLineRestore;

namespace {

// How long a connection to the BBS may take to be made.
constexpr int kConnectMillis = 5000;
// Between two bytes from a serial device, the pause that ends one read.
constexpr DWORD kReadIntervalMillis = 10;

bool isOpen() { return line.kind != Kind::none; }

LineOpenResult failed(const std::string& device, const std::string& reason) {
  return LineOpenResult{false, device, reason};
}

HANDLE handleOf(int value) {
  switch (value) {
    case 0: return GetStdHandle(STD_INPUT_HANDLE);
    case 1: return GetStdHandle(STD_OUTPUT_HANDLE);
    case 2: return GetStdHandle(STD_ERROR_HANDLE);
    default: return reinterpret_cast<HANDLE>(static_cast<intptr_t>(value));
  }
}

int valueOf(HANDLE h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)); }

bool usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return usable(h) && GetConsoleMode(h, &mode);
}

bool isCommDevice(HANDLE h) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  return usable(h) && GetFileType(h) == FILE_TYPE_CHAR && lines::commCalls().getState(h, &dcb);
}

// True when Winsock knows `s` as a socket of this process.
bool knownSocket(SOCKET s) {
  int type = 0;
  int len = sizeof type;
  return lines::startWinsock() && getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &len) == 0;
}

// A socket of the door's own for a socket handle another process handed down that Winsock
// does not know in this process (as under Wine): the same connection, through the protocol
// information of a duplicate for this process. INVALID_SOCKET when it is no socket.
SOCKET adoptSocket(SOCKET handed) {
  if (!lines::startWinsock()) return INVALID_SOCKET;
  WSAPROTOCOL_INFOW info{};
  if (WSADuplicateSocketW(handed, GetCurrentProcessId(), &info) != 0) return INVALID_SOCKET;
  return WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0, WSA_FLAG_OVERLAPPED);
}

// What a socket is, in a few words.
HandleKind socketKind(SOCKET s) {
  int type = 0, listening = 0;
  int len = sizeof type;
  getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &len);
  len = sizeof listening;
  getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, reinterpret_cast<char*>(&listening), &len);
  if (type != SOCK_STREAM) return HandleKind::datagramSocket;
  if (listening) return HandleKind::listeningSocket;
  sockaddr_storage peer{};
  len = sizeof peer;
  if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return HandleKind::unconnectedSocket;
  sockaddr_storage mine{};
  len = sizeof mine;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&mine), &len) == 0 &&
      (mine.ss_family == AF_INET || mine.ss_family == AF_INET6)) {
    return HandleKind::connectedTcpSocket;
  }
  return HandleKind::connectedStreamSocket;
}

// What a handle is open on.
HandleKind handleKind(HANDLE h) {
  if (!usable(h)) return HandleKind::notOpen;
  SOCKET s = reinterpret_cast<SOCKET>(h);
  if (knownSocket(s)) return socketKind(s);
  DWORD type = GetFileType(h);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return HandleKind::notOpen;
  switch (type) {
    case FILE_TYPE_PIPE: {
      SOCKET adopted = adoptSocket(s);
      if (adopted != INVALID_SOCKET) {
        HandleKind kind = socketKind(adopted);
        closesocket(adopted);
        return kind;
      }
      return HandleKind::pipe;
    }
    case FILE_TYPE_CHAR:
      if (isConsole(h)) return HandleKind::console;
      if (isCommDevice(h)) return HandleKind::serialDevice;
      return HandleKind::nonSerialDevice;
    case FILE_TYPE_DISK: return HandleKind::plainFile;
    default: return HandleKind::other;
  }
}

// The same in a few words; empty when it is not open.
std::string handleText(HANDLE h) { return describe(HandleLook{handleKind(h), ""}); }

// Two handles on the same thing: the same value, both the console, or the same socket.
bool sameStream(HANDLE a, HANDLE b) {
  if (!usable(a) || !usable(b)) return false;
  if (a == b) return true;
  return isConsole(a) && isConsole(b);
}

// [SECTION] Sockets

// Sets the line up on a connected socket: reads and writes that never block, and an event
// for the wait (the far end's bytes, its room for more, its close).
void useSocket(Line& l, SOCKET s, bool owned) {
  l.kind = Kind::socket;
  l.sock = s;
  l.ownsSocket = owned;
  l.number = static_cast<int>(s);
  l.netEvent = WSACreateEvent();
  WSAEventSelect(s, l.netEvent, FD_READ | FD_WRITE | FD_CLOSE);
  BOOL one = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

// The handed-down socket as the line: as it is where Winsock knows it, else adopted (and the
// door's inherited copy of the handle closed: the BBS keeps its own).
bool takeSocket(Line& l, HANDLE h, std::string& reason) {
  SOCKET s = reinterpret_cast<SOCKET>(h);
  if (knownSocket(s)) {
    useSocket(l, s, false);
    return true;
  }
  SOCKET adopted = adoptSocket(s);
  if (adopted == INVALID_SOCKET) {
    reason = "not a socket (" + systemMessage(static_cast<DWORD>(WSAGetLastError())) + ")";
    return false;
  }
  CloseHandle(h);
  useSocket(l, adopted, true);
  l.number = valueOf(h);
  return true;
}

// A connected Unix-domain stream socket to the one listening at `path` (Windows 10 and later
// have them), or INVALID_SOCKET with the reason.
SOCKET connectToPath(const std::string& path, std::string& reason) {
  SOCKADDR_UN addr{};
  if (path.size() >= sizeof addr.sun_path) {
    reason = "a path longer than a socket's address holds (" + std::to_string(sizeof addr.sun_path - 1) + " bytes)";
    return INVALID_SOCKET;
  }
  if (!lines::startWinsock()) {
    reason = "Winsock cannot be started";
    return INVALID_SOCKET;
  }
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, path.size());
  SOCKET s = WSASocketW(AF_UNIX, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    int err = WSAGetLastError();
    reason = err == WSAEAFNOSUPPORT ? "this system has no Unix-domain sockets (Windows 10 and later have them)"
                                    : systemMessage(static_cast<DWORD>(err));
    return INVALID_SOCKET;
  }
  // Made at once or refused at once: nothing to wait for on this machine.
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    reason = systemMessage(static_cast<DWORD>(WSAGetLastError()));
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// A connected socket to `address`: TCP to HOST:PORT, or Unix-domain to a path; INVALID_SOCKET
// with the reason.
SOCKET connectTo(const std::string& address, std::string& reason) {
  if (isSocketPath(address)) return connectToPath(address, reason);
  std::string host, port;
  if (!splitAddress(address, host, port)) {
    reason = "not HOST:PORT";
    return INVALID_SOCKET;
  }
  if (!lines::startWinsock()) {
    reason = "Winsock cannot be started";
    return INVALID_SOCKET;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int err = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); err != 0) {
    reason = systemMessage(static_cast<DWORD>(err));
    return INVALID_SOCKET;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectMillis);
  SOCKET result = INVALID_SOCKET;
  reason = "no address";
  for (addrinfo* a = found; a && result == INVALID_SOCKET; a = a->ai_next) {
    SOCKET s = WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
      reason = systemMessage(static_cast<DWORD>(WSAGetLastError()));
      continue;
    }
    WSAEVENT ev = WSACreateEvent();
    WSAEventSelect(s, ev, FD_CONNECT);
    int err = 0;
    if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) err = WSAGetLastError();
    while (err == WSAEWOULDBLOCK) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) {
        err = WSAETIMEDOUT;
        break;
      }
      HANDLE hs[2] = {ev, stopWakeEvent()};
      WaitForMultipleObjects(hs[1] ? 2 : 1, hs, FALSE, static_cast<DWORD>(left));
      serviceStop();
      WSANETWORKEVENTS events{};
      if (WSAEnumNetworkEvents(s, ev, &events) == 0 && (events.lNetworkEvents & FD_CONNECT)) {
        err = events.iErrorCode[FD_CONNECT_BIT];
      }
    }
    WSAEventSelect(s, nullptr, 0);
    WSACloseEvent(ev);
    if (err != 0) {
      reason = systemMessage(static_cast<DWORD>(err));
      closesocket(s);
      continue;
    }
    result = s;
  }
  freeaddrinfo(found);
  return result;
}

// [SECTION] Serial devices

// True when the handle was opened for overlapped use: the driver reads and waits on it
// without blocking. A handle opened for synchronous use is read only when bytes are there.
bool openedOverlapped(HANDLE h) {
  using Query = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, int);
  static Query query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  if (!query) return false;
  IO_STATUS_BLOCK status{};
  ULONG mode = 0;
  constexpr int kFileModeInformation = 16;
  constexpr ULONG kSynchronous = 0x00000010 | 0x00000020;  // FILE_SYNCHRONOUS_IO_(NON)ALERT
  if (query(h, &status, &mode, sizeof mode, kFileModeInformation) != 0) return false;
  return (mode & kSynchronous) == 0;
}

// Sets the line up on a serial device that is open: its settings kept for the end, reads that
// end at a pause, and an event for the reads and the carrier.
void useComm(Line& l, HANDLE h, bool owned) {
  lines::CommCalls& calls = lines::commCalls();
  l.kind = Kind::comm;
  l.number = valueOf(h);
  lines::Comm& c = l.comm;
  c.handle = h;
  c.owned = owned;
  c.overlapped = owned || openedOverlapped(h);
  c.savedDcb.DCBlength = sizeof c.savedDcb;
  c.restore = calls.getState(h, &c.savedDcb) && calls.getTimeouts(h, &c.savedTimeouts);
  c.maskSaved = calls.getMask(h, &c.savedMask) != 0;
  if (c.restore && c.savedDcb.fAbortOnError) {
    // With it one framing error, overrun or break fails every read and write until the error is
    // cleared: the door clears line errors as they come instead (the BBS's setting comes back
    // with the rest at the end).
    DCB d = c.savedDcb;
    d.fAbortOnError = FALSE;
    calls.setState(h, &d);
  }
  COMMTIMEOUTS t{};
  if (c.overlapped) {
    t.ReadIntervalTimeout = kReadIntervalMillis;  // a read waits for a byte, and ends at a pause
  } else {
    t.ReadIntervalTimeout = MAXDWORD;  // a read takes what is there, and never waits
    t.WriteTotalTimeoutConstant = 100;  // a write held by flow control returns to be looked at
  }
  calls.setTimeouts(h, &t);
  c.readOv.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  c.statusOv.hEvent = c.readOv.hEvent;  // a carrier change wakes the wait as a byte does
  c.writeOv.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD status = 0;
  l.modemLines = calls.getModemStatus(h, &status) != 0;
  // The carrier's change is waited for on a device for overlapped use only; a device handed
  // down for synchronous use keeps the BBS's mask.
  if (l.modemLines && c.overlapped) c.maskSet = calls.setMask(h, EV_RLSD) != 0;
}

}  // namespace

// [SECTION] Opening

std::string portDevicePath(int16_t port) { return "\\\\.\\COM" + std::to_string(port); }

std::string portFilesHelp() {
  return "  (port n of a drop file is the system's COMn: no file of the node's names it)\n";
}

LineOpenResult openPort(int16_t port, int16_t irq, int16_t dataBits, int16_t parity, int32_t speed,
                        int16_t flowControl, int16_t useFossil) {
  (void)irq;        // the system's driver knows its device's interrupt line
  (void)useFossil;  // and programs the device itself
  if (isOpen()) closePort();
  std::string device = portDevicePath(port);
  switch (speed) {
    case 300: case 1200: case 2400: case 4800: case 9600: case 19200: case 38400: case 57600: case 115200:
      break;
    default: return failed(device, "unsupported speed " + std::to_string(speed));
  }
  lines::CommCalls& calls = lines::commCalls();
  HANDLE h = calls.open(wideName(device));
  if (!usable(h)) return failed(device, systemMessage(GetLastError()));
  Line fresh;
  useComm(fresh, h, true);
  if (!fresh.comm.restore) {
    DWORD err = GetLastError();
    CloseHandle(h);
    return failed(device, "not a serial device (" + systemMessage(err) + ")");
  }
  DCB d = fresh.comm.savedDcb;
  d.BaudRate = static_cast<DWORD>(speed);
  d.ByteSize = static_cast<BYTE>(dataBits >= 5 && dataBits <= 8 ? dataBits : 8);
  d.Parity = parity == 1 ? ODDPARITY : parity == 2 ? EVENPARITY : NOPARITY;
  d.fParity = parity == 1 || parity == 2;
  d.StopBits = ONESTOPBIT;
  d.fBinary = TRUE;
  d.fNull = FALSE;
  d.fErrorChar = FALSE;
  d.fAbortOnError = FALSE;
  d.fDsrSensitivity = FALSE;
  d.fOutxDsrFlow = FALSE;
  d.fDtrControl = DTR_CONTROL_ENABLE;  // DTR up, and never dropped by the door
  bool xonXoff = flowControl == 1 || flowControl == 3;
  bool rtsCts = flowControl == 2 || flowControl == 3;
  d.fOutX = d.fInX = xonXoff;
  d.XonChar = 0x11;
  d.XoffChar = 0x13;
  d.fTXContinueOnXoff = TRUE;
  d.fOutxCtsFlow = rtsCts;
  d.fRtsControl = rtsCts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  if (!calls.setState(h, &d)) {
    DWORD err = GetLastError();
    calls.setState(h, &fresh.comm.savedDcb);
    calls.setTimeouts(h, &fresh.comm.savedTimeouts);
    CloseHandle(fresh.comm.readOv.hEvent);
    CloseHandle(fresh.comm.writeOv.hEvent);
    CloseHandle(h);
    return failed(device, systemMessage(err));
  }
  calls.escape(h, SETDTR);
  if (!rtsCts) calls.escape(h, SETRTS);
  calls.purge(h, PURGE_RXCLEAR);  // reception starts with an empty buffer
  line = std::move(fresh);
  lines::startCore(/*telnet=*/false, line.modemLines);
  lines::startReading();
  registerLineRestore();
  return LineOpenResult{true, device, ""};
}

LineOpenResult openLine(const LineChoice& choice) {
  if (isOpen()) closePort();
  Line fresh;
  std::string device;
  switch (choice.kind) {
    case LineKind::serialPort:
      return failed("COM port", "opened by openPort");
    case LineKind::inheritedDevice:
    case LineKind::inheritedSocket: {
      device = handedDownName(choice, "handle");
      if (std::string mismatch = handleMismatch(choice); !mismatch.empty()) return failed(device, mismatch);
      HANDLE h = handleOf(choice.handle);
      if (choice.kind == LineKind::inheritedDevice) {
        useComm(fresh, h, false);
      } else if (std::string reason; !takeSocket(fresh, h, reason)) {
        return failed(device, reason);
      }
      break;
    }
    case LineKind::standardStreams: {
      device = "standard input and output";
      HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
      if (handleKind(in) == HandleKind::notOpen || handleKind(out) == HandleKind::notOpen) {
        return failed(device, "not open");
      }
      SOCKET s = reinterpret_cast<SOCKET>(in);
      if (in == out && knownSocket(s)) {
        useSocket(fresh, s, false);
      } else if (isConsole(in) && isConsole(out)) {
        // The caller at the console: keys as they come, VT sequences and code page 437 out.
        fresh.kind = Kind::console;
        fresh.in = in;
        fresh.out = out;
        fresh.number = valueOf(in);
        GetConsoleMode(in, &fresh.savedInMode);
        GetConsoleMode(out, &fresh.savedOutMode);
        fresh.savedOutputCp = GetConsoleOutputCP();
        fresh.consoleModes = true;
        SetConsoleMode(in, ENABLE_EXTENDED_FLAGS);
        SetConsoleMode(out, fresh.savedOutMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        SetConsoleOutputCP(437);
      } else {
        fresh.kind = Kind::pipe;
        fresh.in = in;
        fresh.out = out;
        fresh.number = valueOf(in);
      }
      break;
    }
    case LineKind::connection: {
      device = choice.address;
      std::string reason;
      SOCKET s = connectTo(choice.address, reason);
      if (s == INVALID_SOCKET) return failed(device, reason);
      useSocket(fresh, s, true);
      break;
    }
  }
  line = std::move(fresh);
  lines::startCore(choice.telnet, line.modemLines, doorIsTelnetsFarEnd(choice));
  lines::startReading();
  registerLineRestore();
  return LineOpenResult{true, device, ""};
}

bool standardErrorIsOnLine(const LineChoice& choice) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (!usable(err)) return false;
  if (line.kind == Kind::socket && err == reinterpret_cast<HANDLE>(line.sock)) return true;
  if ((line.kind == Kind::pipe || line.kind == Kind::console) && (sameStream(err, line.in) || sameStream(err, line.out))) {
    return true;
  }
  switch (choice.kind) {
    case LineKind::standardStreams:
      return sameStream(err, GetStdHandle(STD_INPUT_HANDLE)) || sameStream(err, GetStdHandle(STD_OUTPUT_HANDLE));
    case LineKind::inheritedDevice:
    case LineKind::inheritedSocket: return sameStream(err, handleOf(choice.handle));
    case LineKind::serialPort:
    case LineKind::connection: return false;
  }
  return false;
}

LineLook lookAtLine(const LineChoice& choice, int16_t port) {
  LineLook look;
  switch (choice.kind) {
    case LineKind::serialPort: {
      // Looked up by name only: opening the device would raise its DTR.
      std::string name = "COM" + std::to_string(port);
      look.what = name;
      wchar_t target[1024];
      if (QueryDosDeviceW(wideName(name).c_str(), target, 1024) == 0) {
        look.what += ": no such device on this system";
      } else {
        look.what += ", the device " + narrowName(target) + ": a serial device";
        look.usable = true;
      }
      return look;
    }
    case LineKind::inheritedDevice:
    case LineKind::inheritedSocket: {
      // Usable as the visit finds it: open, and of the kind the comm type names.
      std::string mismatch = handleMismatch(choice);
      look.usable = mismatch.empty();
      look.what = "handle " + std::to_string(choice.handle) + ": " +
                  (look.usable ? handleText(handleOf(choice.handle)) : mismatch);
      return look;
    }
    case LineKind::standardStreams: {
      std::string in = handleText(GetStdHandle(STD_INPUT_HANDLE)), out = handleText(GetStdHandle(STD_OUTPUT_HANDLE));
      look.what = standardStreamsNamed(in, out, sameStream(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE)));
      look.usable = !in.empty() && !out.empty();
      return look;
    }
    case LineKind::connection:
      look.what = "a connection to " + choice.address + ", made when the visit starts (not tried now)";
      look.usable = true;
      return look;
  }
  return look;
}

// Windows numbers handles of its own choosing, in steps of four, and the door opens none before
// the line that a BBS could have meant: there is nothing to note.
void noteHandedDownHandles() {}

std::string handleMismatch(const LineChoice& choice) {
  if (handleIsNoNumber(choice)) return "not a number";
  HandleKind kind = handleKind(handleOf(choice.handle));
  if (kind == HandleKind::notOpen) return "not an open handle";
  std::string said = describe(HandleLook{kind, ""});
  if (choice.kind == LineKind::inheritedSocket) return isConnectedStream(kind) ? "" : said;
  if (choice.kind == LineKind::inheritedDevice) return kind == HandleKind::serialDevice ? "" : said;
  return {};
}

bool standardStreamsCarryACaller() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE}) {
    HandleKind kind = handleKind(GetStdHandle(which));
    if (kind != HandleKind::console && !isConnectedStream(kind)) return false;
  }
  return true;
}

bool isStandardStream(int handle) {
  HANDLE h = handleOf(handle);
  return sameStream(h, GetStdHandle(STD_INPUT_HANDLE)) || sameStream(h, GetStdHandle(STD_OUTPUT_HANDLE));
}

bool isTcpSocket(int fd) {
  HANDLE h = handleOf(fd);
  if (!usable(h)) return false;
  SOCKET s = reinterpret_cast<SOCKET>(h);
  if (knownSocket(s)) return socketKind(s) == HandleKind::connectedTcpSocket;
  return handleKind(h) == HandleKind::connectedTcpSocket;
}

}  // namespace vk::platform
