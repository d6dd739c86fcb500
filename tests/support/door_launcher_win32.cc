// A BBS of the tests' own on Windows: it hands a caller's line down to the door as a DOOR32.SYS
// names it (an inheritable handle, its value in the file), keeps its own copy open as a BBS
// does, and tells how the door ended. The line is one caller's TCP connection (comm type 2),
// or with --com N the serial port COMN, opened here as a BBS opens its modem's port (comm type
// 1): for synchronous use, as most do, or with --overlapped for overlapped use.
//
//   vk_door_launcher [--com N [--overlapped]] NODE_DIR DOOR_EXE [ARGUMENT...]
//
// Prints "port N" once it listens on 127.0.0.1 (with --com: "COMN open"), "door started" once
// the door runs, and "door ended STATUS" when it has ended; with --com then "COMN mask M", the
// port's event mask (hexadecimal) as the door left it, the BBS's own being 81 (EV_RXCHAR |
// EV_ERR); exits with the door's status.
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring wide(const char* text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, w.data(), n);
  w.resize(static_cast<size_t>(n - 1));
  return w;
}

int fail(const char* what) {
  std::printf("launcher: %s failed (%lu)\n", what, GetLastError());
  std::fflush(stdout);
  return 2;
}

// The caller's connection, taken on a port of 127.0.0.1 that is printed; INVALID_HANDLE_VALUE
// when it fails.
HANDLE takeCaller() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return INVALID_HANDLE_VALUE;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 1) != 0) {
    return INVALID_HANDLE_VALUE;
  }
  int len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::printf("port %d\n", ntohs(addr.sin_port));
  std::fflush(stdout);
  SOCKET caller = accept(listener, nullptr, nullptr);
  closesocket(listener);
  if (caller == INVALID_SOCKET) return INVALID_HANDLE_VALUE;
  HANDLE h = reinterpret_cast<HANDLE>(caller);
  if (!SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    closesocket(caller);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// COMn opened for the door to inherit, at 38400 bit/s, 8N1, with an event mask of the BBS's own;
// INVALID_HANDLE_VALUE when it fails.
HANDLE openPort(int port, bool overlapped) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  std::wstring name = L"\\\\.\\COM" + std::to_wstring(port);
  HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inherited, OPEN_EXISTING,
                         overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) {
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  dcb.BaudRate = 38400;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  if (!SetCommState(h, &dcb) || !SetCommMask(h, EV_RXCHAR | EV_ERR)) {
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  std::printf("COM%d open\n", port);
  std::fflush(stdout);
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  int comPort = 0;
  bool overlapped = false;
  if (argc > 2 && std::strcmp(argv[1], "--com") == 0) {
    comPort = std::atoi(argv[2]);
    first = 3;
    if (argc > first && std::strcmp(argv[first], "--overlapped") == 0) {
      overlapped = true;
      ++first;
    }
  }
  if (argc - first < 2 || (first > 1 && comPort <= 0)) {
    std::fprintf(stderr, "usage: vk_door_launcher [--com N [--overlapped]] NODE_DIR DOOR_EXE [ARGUMENT...]\n");
    return 2;
  }
  HANDLE handed = comPort > 0 ? openPort(comPort, overlapped) : takeCaller();
  if (handed == INVALID_HANDLE_VALUE) return fail(comPort > 0 ? "opening the port" : "taking the caller");

  std::string dropFile = std::string(argv[first]) + "\\DOOR32.SYS";
  FILE* f = std::fopen(dropFile.c_str(), "wb");
  if (!f) return fail("writing DOOR32.SYS");
  std::fprintf(f, "%d\r\n%llu\r\n38400\r\nLauncher BBS 1.0\r\n42\r\nIlse Marrow\r\nKestrel\r\n30\r\n60\r\n1\r\n1\r\n",
               comPort > 0 ? 1 : 2, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handed)));
  std::fclose(f);

  std::wstring command = L"\"" + wide(argv[first + 1]) + L"\" DOOR32.SYS";
  for (int i = first + 2; i < argc; ++i) command += L" " + wide(argv[i]);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION door{};
  std::wstring dir = wide(argv[first]);
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &start, &door)) {
    return fail("CreateProcess");
  }
  std::printf("door started\n");
  std::fflush(stdout);
  WaitForSingleObject(door.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(door.hProcess, &status);
  std::printf("door ended %lu\n", status);
  std::fflush(stdout);
  if (comPort > 0) {
    DWORD mask = 0;
    if (GetCommMask(handed, &mask)) {
      std::printf("COM%d mask %lx\n", comPort, mask);
    } else {
      std::printf("COM%d mask unknown (%lu)\n", comPort, GetLastError());
    }
    std::fflush(stdout);
    CloseHandle(handed);
  } else {
    closesocket(reinterpret_cast<SOCKET>(handed));
  }
  return static_cast<int>(status);
}
