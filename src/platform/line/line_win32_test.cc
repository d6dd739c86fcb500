// The Windows line driver: a serial device behind the system's calls that tests replace (its
// carrier, its settings, DTR, its event mask, its line errors), with a pipe of the test's own
// for the bytes, or the NUL device as one handed down for synchronous use; handed-down and
// connected sockets; standard input and output on pipes.
#include "platform/line/line.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/line/line_comm_win32.h"
#include "platform/line/line_state_win32.h"
#include "platform/wait/wait.h"

namespace vk::platform {
namespace {

using Clock = std::chrono::steady_clock;

long millisSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// [SECTION] A serial device of the test's making

// What the door did to the device, and what the device says.
struct FakeDevice {
  std::wstring openedPath;
  HANDLE doorEnd = INVALID_HANDLE_VALUE;  // the pipe's end the door has as its device
  HANDLE testEnd = INVALID_HANDLE_VALUE;  // the far end: the caller
  std::atomic<DWORD> modemStatus{MS_RLSD_ON | MS_CTS_ON | MS_DSR_ON};
  bool modemLines = true;
  DCB state{};
  std::vector<DCB> statesSet;
  COMMTIMEOUTS timeouts{};
  std::vector<COMMTIMEOUTS> timeoutsSet;
  std::vector<DWORD> escapes;
  DWORD mask = 0;
  std::vector<DWORD> masksSet;
  std::atomic<OVERLAPPED*> statusWait{nullptr};
  DWORD* statusMask = nullptr;
  bool statusWaitEndsLate = false;  // a new mask ends the wait under way a moment later
  bool statusWaitNeverEnds = false;  // nothing ends it, a cancel neither
  std::thread lateEnd;
  std::atomic<bool> statusWaitEnded{false};
  std::atomic<int> errorsCleared{0};
  DWORD clearErrorFails = 0;  // the error ClearCommError fails with (0: it does not fail)
  bool stateFails = false;    // GetCommState fails (ERROR_GEN_FAILURE)
};

FakeDevice* device = nullptr;

HANDLE fakeOpen(const std::wstring& path) {
  device->openedPath = path;
  static int serial = 0;
  std::wstring name = L"\\\\.\\pipe\\vkarena-line-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                      std::to_wstring(++serial);
  device->testEnd = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                     1, 4096, 4096, 0, nullptr);
  device->doorEnd = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
  return device->doorEnd;
}

BOOL WINAPI fakeModemStatus(HANDLE, LPDWORD status) {
  if (!device->modemLines) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  *status = device->modemStatus;
  return TRUE;
}
BOOL WINAPI fakeGetState(HANDLE, LPDCB dcb) {
  if (device->stateFails) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  *dcb = device->state;
  return TRUE;
}
BOOL WINAPI fakeSetState(HANDLE, LPDCB dcb) {
  device->state = *dcb;
  device->statesSet.push_back(*dcb);
  return TRUE;
}
BOOL WINAPI fakeGetTimeouts(HANDLE, LPCOMMTIMEOUTS t) {
  *t = device->timeouts;
  return TRUE;
}
BOOL WINAPI fakeSetTimeouts(HANDLE, LPCOMMTIMEOUTS t) {
  device->timeouts = *t;
  device->timeoutsSet.push_back(*t);
  return TRUE;
}
BOOL WINAPI fakeEscape(HANDLE, DWORD what) {
  device->escapes.push_back(what);
  return TRUE;
}
BOOL WINAPI fakeGetMask(HANDLE, LPDWORD mask) {
  *mask = device->mask;
  return TRUE;
}
// Ends the status wait under way, as the device does when its event mask changes.
void endStatusWait(OVERLAPPED* ov) {
  if (device->statusMask) *device->statusMask = 0;
  ov->Internal = 0;
  device->statusWaitEnded = true;
  SetEvent(ov->hEvent);
}
BOOL WINAPI fakeSetMask(HANDLE, DWORD mask) {
  device->mask = mask;
  device->masksSet.push_back(mask);
  if (device->statusWaitNeverEnds) return TRUE;
  if (OVERLAPPED* ov = device->statusWait.exchange(nullptr)) {
    if (device->statusWaitEndsLate) {
      device->lateEnd = std::thread([ov] {
        Sleep(100);
        endStatusWait(ov);
      });
    } else {
      endStatusWait(ov);
    }
  }
  return TRUE;
}
// A wait for the carrier that stays under way until the test changes the carrier.
BOOL WINAPI fakeWaitEvent(HANDLE, LPDWORD mask, LPOVERLAPPED ov) {
  ov->Internal = 0x103;  // STATUS_PENDING
  device->statusMask = mask;
  device->statusWait = ov;
  SetLastError(ERROR_IO_PENDING);
  return FALSE;
}
BOOL WINAPI fakePurge(HANDLE, DWORD) { return TRUE; }
BOOL WINAPI fakeClearError(HANDLE, LPDWORD errors, LPCOMSTAT) {
  if (device->clearErrorFails) {
    SetLastError(device->clearErrorFails);
    return FALSE;
  }
  ++device->errorsCleared;
  *errors = CE_FRAME;
  return TRUE;
}

class SerialDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    device = &fake;
    fake.state.DCBlength = sizeof(DCB);
    fake.state.BaudRate = 2400;
    fake.state.ByteSize = 7;
    fake.state.Parity = EVENPARITY;
    fake.state.fDtrControl = DTR_CONTROL_ENABLE;
    fake.state.fRtsControl = RTS_CONTROL_ENABLE;
    fake.timeouts.ReadTotalTimeoutConstant = 1234;
    saved = lines::commCalls();
    lines::commCalls() = lines::CommCalls{fakeOpen,        fakeModemStatus, fakeGetState, fakeSetState,
                                          fakeGetTimeouts, fakeSetTimeouts, fakeEscape,   fakeGetMask,
                                          fakeSetMask,     fakeWaitEvent,   fakePurge,    fakeClearError};
  }
  void TearDown() override {
    fake.stateFails = false;
    closePort();
    if (fake.lateEnd.joinable()) fake.lateEnd.join();
    lines::commCalls() = saved;
    if (fake.testEnd != INVALID_HANDLE_VALUE) CloseHandle(fake.testEnd);
    if (handedDown != INVALID_HANDLE_VALUE) CloseHandle(handedDown);
    device = nullptr;
  }
  // The BBS hands down a device it opened for synchronous use (DOOR32.SYS comm type 1): here
  // the NUL device, a character device whose read takes nothing and no error, as an idle port's
  // does.
  void openHandedDown() {
    handedDown = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handedDown, INVALID_HANDLE_VALUE);
    LineChoice c;
    c.kind = LineKind::inheritedDevice;
    c.handle = static_cast<int>(reinterpret_cast<intptr_t>(handedDown));
    c.handleText = std::to_string(c.handle);
    LineOpenResult r = openLine(c);
    ASSERT_TRUE(r.ok) << r.reason;
  }
  // Waits until the door's read of the device is under way.
  void readUnderWay() {
    auto start = Clock::now();
    while (!lines::line.comm.readPending && millisSince(start) < 1000) {
      byteWaiting();
      Sleep(5);
    }
    ASSERT_TRUE(lines::line.comm.readPending);
  }
  // Opens COM2 at 19200 bit/s, 8N1, with both kinds of flow control.
  void open(int16_t flow = 3) {
    LineOpenResult r = openPort(2, 0, 8, 0, 19200, flow, 0);
    ASSERT_TRUE(r.ok) << r.reason;
  }
  // The caller's side: what reached it, waiting up to a second for `size` bytes.
  std::string callerReads(size_t size) {
    std::string got;
    auto start = Clock::now();
    while (got.size() < size && millisSince(start) < 1000) {
      DWORD avail = 0;
      if (PeekNamedPipe(fake.testEnd, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) {
        char buf[512];
        DWORD n = 0;
        ReadFile(fake.testEnd, buf, avail < sizeof buf ? avail : sizeof buf, &n, nullptr);
        got.append(buf, n);
      } else {
        Sleep(5);
      }
    }
    return got;
  }
  void callerSends(const std::string& bytes) {
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(fake.testEnd, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
  }
  // The carrier changes as a modem reports it: the status and the wait for a change.
  void setCarrier(bool on) {
    fake.modemStatus = on ? (MS_RLSD_ON | MS_CTS_ON) : MS_CTS_ON;
    if (OVERLAPPED* ov = fake.statusWait.exchange(nullptr)) {
      if (fake.statusMask) *fake.statusMask = EV_RLSD;
      ov->Internal = 0;
      SetEvent(ov->hEvent);
    }
  }
  FakeDevice fake;
  lines::CommCalls saved{};
  HANDLE handedDown = INVALID_HANDLE_VALUE;
};

TEST_F(SerialDevice, OpensWithTheDropFilesSettings) {
  open();
  EXPECT_EQ(fake.openedPath, L"\\\\.\\COM2");
  ASSERT_FALSE(fake.statesSet.empty());
  const DCB& d = fake.statesSet.back();
  EXPECT_EQ(d.BaudRate, 19200u);
  EXPECT_EQ(d.ByteSize, 8);
  EXPECT_EQ(d.Parity, NOPARITY);
  EXPECT_EQ(d.StopBits, ONESTOPBIT);
  EXPECT_TRUE(d.fBinary);
  EXPECT_TRUE(d.fOutX);
  EXPECT_TRUE(d.fInX);
  EXPECT_EQ(d.XonChar, 0x11);
  EXPECT_EQ(d.XoffChar, 0x13);
  EXPECT_TRUE(d.fOutxCtsFlow);
  EXPECT_EQ(d.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
  EXPECT_EQ(d.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
  EXPECT_FALSE(d.fOutxDsrFlow);
  ASSERT_FALSE(fake.escapes.empty());
  EXPECT_EQ(fake.escapes.front(), static_cast<DWORD>(SETDTR));
  // A read waits for a byte and ends at a pause: never a constant that holds every read.
  EXPECT_EQ(fake.timeouts.ReadTotalTimeoutConstant, 0u);
  EXPECT_EQ(fake.timeouts.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_GT(fake.timeouts.ReadIntervalTimeout, 0u);
  EXPECT_LT(fake.timeouts.ReadIntervalTimeout, MAXDWORD);
}

TEST_F(SerialDevice, NoFlowControlLeavesRtsUp) {
  open(0);
  const DCB& d = fake.statesSet.back();
  EXPECT_FALSE(d.fOutX);
  EXPECT_FALSE(d.fInX);
  EXPECT_FALSE(d.fOutxCtsFlow);
  EXPECT_EQ(d.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
}

TEST_F(SerialDevice, CarriesBytesBothWays) {
  open();
  for (char c : std::string("hello")) EXPECT_EQ(sendByte(static_cast<uint8_t>(c)), 1);
  EXPECT_TRUE(flushLineOutput());
  EXPECT_EQ(callerReads(5), "hello");
  callerSends("abc");
  auto start = Clock::now();
  while (!byteWaiting() && millisSince(start) < 2000) waitForInput(1000);
  EXPECT_LT(millisSince(start), 900) << "the wait did not wake for the caller's bytes";
  std::string got;
  while (byteWaiting()) got += static_cast<char>(readByte());
  EXPECT_EQ(got, "abc");
}

TEST_F(SerialDevice, TheCarrierIsTheDevicesRlsd) {
  open();
  EXPECT_EQ(carrierLost(), 0);
  fake.modemStatus = MS_CTS_ON;  // carrier detect low: the caller hung up
  Sleep(40);                     // the next look is a new one
  EXPECT_EQ(carrierLost(), 1);
  fake.modemStatus = MS_RLSD_ON;
  Sleep(40);
  EXPECT_EQ(carrierLost(), 1) << "a carrier once lost stays lost for the visit";
}

TEST_F(SerialDevice, AHangUpWakesTheWait) {
  open();
  std::thread modem([&] {
    Sleep(150);
    setCarrier(false);
  });
  // As a key-wait loop waits: a wait may end for other reasons, but none lasts its bound.
  auto start = Clock::now();
  while (carrierLost() == 0 && millisSince(start) < 10000) waitForInput(5000);
  long took = millisSince(start);
  modem.join();
  EXPECT_LT(took, 2000) << "the carrier's drop did not end the wait";
  EXPECT_EQ(carrierLost(), 1);
}

TEST_F(SerialDevice, CarrierModeOneGivesUpASendThatWaits) {
  open();
  setCarrierMode(1);
  // The caller reads nothing: the device's buffer fills and the send waits, until the carrier
  // goes.
  std::thread modem([&] {
    Sleep(300);
    setCarrier(false);
  });
  auto start = Clock::now();
  int16_t sent = 1;
  for (int i = 0; i < 1 << 20 && sent == 1 && millisSince(start) < 5000; ++i) sent = sendByte('x');
  long took = millisSince(start);
  modem.join();
  EXPECT_EQ(sent, 0);
  EXPECT_LT(took, 3000);
  EXPECT_EQ(sendByte('y'), 0) << "a send that gave up gives up again";
}

TEST_F(SerialDevice, ClosingPutsTheSettingsBackAndNeverDropsDtr) {
  open();
  closePort();
  ASSERT_GE(fake.statesSet.size(), 2u);
  const DCB& back = fake.statesSet.back();
  EXPECT_EQ(back.BaudRate, 2400u);
  EXPECT_EQ(back.ByteSize, 7);
  EXPECT_EQ(back.Parity, EVENPARITY);
  EXPECT_EQ(back.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
  EXPECT_EQ(fake.timeouts.ReadTotalTimeoutConstant, 1234u);
  for (DWORD e : fake.escapes) EXPECT_NE(e, static_cast<DWORD>(CLRDTR));
  EXPECT_EQ(lineFd(), -1);
}

TEST_F(SerialDevice, ADeviceThatHadDtrOffKeepsItOnWhenTheDoorEnds) {
  fake.state.fDtrControl = DTR_CONTROL_DISABLE;
  open();
  closePort();
  EXPECT_EQ(fake.statesSet.back().fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
  for (DWORD e : fake.escapes) EXPECT_NE(e, static_cast<DWORD>(CLRDTR));
}

TEST_F(SerialDevice, ClosingPutsTheDevicesEventMaskBack) {
  fake.mask = EV_BREAK | EV_ERR;
  open();
  ASSERT_FALSE(fake.masksSet.empty());
  EXPECT_EQ(fake.masksSet.front(), static_cast<DWORD>(EV_RLSD));
  closePort();
  EXPECT_EQ(fake.mask, static_cast<DWORD>(EV_BREAK | EV_ERR));
}

TEST_F(SerialDevice, ClosingWaitsForTheWaitUnderWayToEnd) {
  open();
  ASSERT_NE(fake.statusWait.load(), nullptr);
  fake.statusWaitEndsLate = true;
  closePort();
  EXPECT_TRUE(fake.statusWaitEnded) << "the close went on while the system could still write into the wait's state";
}

// A driver that never ends the cancelled wait does not keep the door from ending: the close
// gives up on it after a moment (without that, this test never ends).
TEST_F(SerialDevice, ADriverThatNeverEndsTheWaitDoesNotHoldTheClose) {
  open();
  ASSERT_NE(fake.statusWait.load(), nullptr);
  fake.statusWaitNeverEnds = true;
  closePort();
  EXPECT_EQ(lineFd(), -1);
}

TEST_F(SerialDevice, ALineErrorThatAbortsAReadIsClearedAndTheLineGoesOn) {
  open();
  readUnderWay();
  // The device aborts the read under way, as one with fAbortOnError does at a framing error.
  ASSERT_TRUE(CancelIoEx(fake.doorEnd, &lines::line.comm.readOv));
  Sleep(40);
  EXPECT_EQ(byteWaiting(), 0);
  EXPECT_EQ(carrierLost(), 0) << "a line error ended the visit";
  EXPECT_GT(fake.errorsCleared.load(), 0);
  callerSends("q");
  auto start = Clock::now();
  while (!byteWaiting() && millisSince(start) < 2000) waitForInput(1000);
  EXPECT_EQ(readByte(), 'q');
}

TEST_F(SerialDevice, ALineErrorThatAbortsAWriteIsClearedAndTheBytesGoOn) {
  open();
  // The caller reads nothing at first: the device's buffer fills and a write waits, until the
  // device aborts it.
  std::string sent(3 * 4096, 'x');
  sent += "end";
  std::string got;
  std::thread caller([&] {
    Sleep(200);
    CancelIoEx(fake.doorEnd, &lines::line.comm.writeOv);
    got = callerReads(sent.size());
  });
  for (char c : sent) sendByte(static_cast<uint8_t>(c));
  EXPECT_TRUE(flushLineOutput());
  caller.join();
  EXPECT_EQ(carrierLost(), 0) << "a line error ended the visit";
  EXPECT_GT(fake.errorsCleared.load(), 0);
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_EQ(got.substr(got.size() < 3 ? 0 : got.size() - 3), "end");
}

TEST_F(SerialDevice, AHandedDownDeviceIsGivenBackAsTheBbsHadIt) {
  fake.state.fDtrControl = DTR_CONTROL_DISABLE;
  fake.state.fAbortOnError = TRUE;
  fake.mask = EV_RXCHAR | EV_ERR;
  openHandedDown();
  ASSERT_FALSE(fake.statesSet.empty());
  EXPECT_FALSE(fake.statesSet.back().fAbortOnError) << "one line error would abort every read and write";
  EXPECT_TRUE(fake.masksSet.empty()) << "a mask set on a device whose events nobody waits for";
  closePort();
  const DCB& back = fake.statesSet.back();
  EXPECT_TRUE(back.fAbortOnError);
  EXPECT_EQ(back.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
  EXPECT_EQ(back.BaudRate, 2400u);
  EXPECT_EQ(fake.mask, static_cast<DWORD>(EV_RXCHAR | EV_ERR));
  for (DWORD e : fake.escapes) EXPECT_NE(e, static_cast<DWORD>(CLRDTR));
}

TEST_F(SerialDevice, AHandedDownDeviceHangsUpOnlyWhenItsStatusSaysItHasGone) {
  struct Case {
    DWORD clearError;
    bool stateFails;
    bool gone;
  };
  const Case cases[] = {
      {0, false, false},
      {ERROR_NOT_READY, false, true},
      {ERROR_DEVICE_NOT_CONNECTED, false, true},
      {ERROR_INVALID_HANDLE, false, true},
      {ERROR_INVALID_FUNCTION, false, false},  // a driver without the call
      {ERROR_NOT_SUPPORTED, false, false},
      {ERROR_GEN_FAILURE, false, false},
      {ERROR_GEN_FAILURE, true, true},  // and the device answers nothing else either
      {ERROR_BAD_COMMAND, true, true},
  };
  fake.modemLines = false;
  for (const Case& k : cases) {
    SCOPED_TRACE("ClearCommError's error " + std::to_string(k.clearError) + (k.stateFails ? ", no settings" : ""));
    openHandedDown();
    fake.clearErrorFails = k.clearError;
    fake.stateFails = k.stateFails;
    EXPECT_EQ(byteWaiting(), 0);
    Sleep(20);
    EXPECT_EQ(carrierLost(), k.gone ? 1 : 0);
    fake.clearErrorFails = 0;
    fake.stateFails = false;
    closePort();
    CloseHandle(handedDown);
    handedDown = INVALID_HANDLE_VALUE;
  }
}

TEST_F(SerialDevice, WithoutModemLinesTheFarEndGoingIsTheHangUp) {
  fake.modemLines = false;
  open();
  Sleep(40);
  EXPECT_EQ(carrierLost(), 0);
  CloseHandle(fake.testEnd);  // the far end goes
  fake.testEnd = INVALID_HANDLE_VALUE;
  auto start = Clock::now();
  while (carrierLost() == 0 && millisSince(start) < 2000) {
    byteWaiting();
    waitForInput(200);
  }
  EXPECT_EQ(carrierLost(), 1);
}

TEST_F(SerialDevice, RefusedOpensSayWhy) {
  LineOpenResult r = openPort(2, 0, 8, 0, 12345, 0, 0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.reason, "unsupported speed 12345");
  lines::commCalls().open = [](const std::wstring&) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  };
  r = openPort(7, 0, 8, 0, 9600, 0, 0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.device, "\\\\.\\COM7");
  EXPECT_FALSE(r.reason.empty());
  EXPECT_EQ(lineFd(), -1);
}

// [SECTION] Standard input and output on pipes

TEST(Pipes, AWriteOfNothingIsNoEnd) {
  // Standard input a pipe in message mode, whose write of nothing the reader gets as a read of
  // nothing (as any pipe's on Windows).
  std::wstring name = L"\\\\.\\pipe\\vkarena-stdin-test-" + std::to_wstring(GetCurrentProcessId());
  HANDLE writer = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_MESSAGE | PIPE_WAIT, 1, 4096, 4096, 0,
                                   nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  HANDLE reader = CreateFileW(name.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  DWORD mode = PIPE_READMODE_MESSAGE;
  ASSERT_TRUE(SetNamedPipeHandleState(reader, &mode, nullptr, nullptr));
  HANDLE outRead = nullptr, outWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&outRead, &outWrite, nullptr, 1 << 16));
  HANDLE savedIn = GetStdHandle(STD_INPUT_HANDLE), savedOut = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, reader);
  SetStdHandle(STD_OUTPUT_HANDLE, outWrite);
  LineChoice c;
  c.kind = LineKind::standardStreams;
  LineOpenResult r = openLine(c);
  SetStdHandle(STD_INPUT_HANDLE, savedIn);
  SetStdHandle(STD_OUTPUT_HANDLE, savedOut);
  ASSERT_TRUE(r.ok) << r.reason;
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(writer, "", 0, &n, nullptr));
  Sleep(100);
  EXPECT_EQ(carrierLostNow(), 0) << "a write of nothing ended the visit";
  ASSERT_TRUE(WriteFile(writer, "ab", 2, &n, nullptr));
  std::string got;
  auto start = Clock::now();
  while (got.size() < 2 && millisSince(start) < 2000) {
    waitForInput(500);
    while (byteWaiting()) got += static_cast<char>(readByte());
  }
  EXPECT_EQ(got, "ab");
  CloseHandle(writer);  // the far side goes: that is the end
  start = Clock::now();
  while (carrierLostNow() == 0 && millisSince(start) < 2000) waitForInput(500);
  EXPECT_EQ(carrierLostNow(), 1);
  closePort();
  CloseHandle(reader);  // the reader thread is done with it at the end
  CloseHandle(outRead);
  CloseHandle(outWrite);
}

// [SECTION] Sockets

struct SocketPair {
  SOCKET door = INVALID_SOCKET, caller = INVALID_SOCKET, listener = INVALID_SOCKET;
  int port = 0;
  SocketPair() {
    lines::startWinsock();
    listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 4);
    int len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  void connectBoth() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u_short>(port));
    caller = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a);
    door = accept(listener, nullptr, nullptr);
  }
  ~SocketPair() {
    for (SOCKET s : {door, caller, listener}) {
      if (s != INVALID_SOCKET) closesocket(s);
    }
  }
};

LineChoice handedSocket(SOCKET s) {
  LineChoice c;
  c.kind = LineKind::inheritedSocket;
  c.handle = static_cast<int>(s);
  c.handleText = std::to_string(c.handle);
  return c;
}

std::string readAll(SOCKET s, size_t size) {
  std::string got;
  char buf[256];
  while (got.size() < size) {
    int n = recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

TEST(Sockets, AHandedDownSocketIsTheLineAndStaysTheBbss) {
  SocketPair pair;
  pair.connectBoth();
  EXPECT_EQ(handleMismatch(handedSocket(pair.door)), "");
  LineOpenResult r = openLine(handedSocket(pair.door));
  ASSERT_TRUE(r.ok) << r.reason;
  for (char c : std::string("hi")) sendByte(static_cast<uint8_t>(c));
  flushLineOutput();
  EXPECT_EQ(readAll(pair.caller, 2), "hi");
  send(pair.caller, "k", 1, 0);
  auto start = Clock::now();
  while (!byteWaiting() && millisSince(start) < 2000) waitForInput(1000);
  EXPECT_LT(millisSince(start), 900);
  EXPECT_EQ(readByte(), 'k');
  closePort();
  // The BBS's socket is open and blocking as it was: it still carries the call.
  EXPECT_EQ(send(pair.door, "after", 5, 0), 5);
  EXPECT_EQ(readAll(pair.caller, 5), "after");
}

TEST(Sockets, TheCallerHangingUpEndsTheWaitAndTheCarrier) {
  SocketPair pair;
  pair.connectBoth();
  ASSERT_TRUE(openLine(handedSocket(pair.door)).ok);
  EXPECT_EQ(carrierLost(), 0);
  std::thread caller([&] {
    Sleep(150);
    closesocket(pair.caller);
    pair.caller = INVALID_SOCKET;
  });
  auto start = Clock::now();
  waitForInput(5000);
  long took = millisSince(start);
  caller.join();
  EXPECT_LT(took, 2000);
  Sleep(20);
  byteWaiting();
  EXPECT_EQ(carrierLost(), 1);
  closePort();
}

TEST(Sockets, WhatAHandleIsInstead) {
  SocketPair pair;
  EXPECT_EQ(handleMismatch(handedSocket(pair.listener)), "a listening socket");
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  LineChoice pipe = handedSocket(static_cast<SOCKET>(reinterpret_cast<uintptr_t>(readEnd)));
  EXPECT_EQ(handleMismatch(pipe), "a pipe");
  EXPECT_FALSE(openLine(pipe).ok);
  CloseHandle(readEnd);
  CloseHandle(writeEnd);
  LineChoice none = handedSocket(static_cast<SOCKET>(123456));
  EXPECT_EQ(handleMismatch(none), "not an open handle");
  LineChoice text = none;
  text.handleText = "five";
  EXPECT_EQ(handleMismatch(text), "not a number");
  LineChoice serial = handedSocket(pair.listener);
  serial.kind = LineKind::inheritedDevice;
  EXPECT_EQ(handleMismatch(serial), "a listening socket");
}

TEST(Sockets, TheDoorConnectsToTheBbs) {
  SocketPair pair;
  LineChoice c;
  c.kind = LineKind::connection;
  c.address = "127.0.0.1:" + std::to_string(pair.port);
  LineOpenResult r = openLine(c);
  ASSERT_TRUE(r.ok) << r.reason;
  SOCKET bbs = accept(pair.listener, nullptr, nullptr);
  sendByte('z');
  flushLineOutput();
  EXPECT_EQ(readAll(bbs, 1), "z");
  closePort();
  EXPECT_EQ(readAll(bbs, 1), "") << "the door's own connection is closed at the end";
  closesocket(bbs);
  SOCKET gone = pair.listener;
  pair.listener = INVALID_SOCKET;
  closesocket(gone);
  r = openLine(c);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.reason.empty());
}

}  // namespace
}  // namespace vk::platform
