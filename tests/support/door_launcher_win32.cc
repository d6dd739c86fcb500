// A BBS of the tests' own on Windows: it takes one caller's TCP connection, hands the socket
// down to the door as a DOOR32.SYS of comm type 2 names it (inheritable, the handle's value in
// the file), keeps its own copy open as a BBS does, and tells how the door ended.
//
//   vk_door_launcher NODE_DIR DOOR_EXE [ARGUMENT...]
//
// Prints "port N" once it listens on 127.0.0.1, "door started" once the door runs, and
// "door ended STATUS" when it has ended; exits with the door's status.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vk_door_launcher NODE_DIR DOOR_EXE [ARGUMENT...]\n");
    return 2;
  }
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return fail("WSAStartup");
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 1) != 0) {
    return fail("listen");
  }
  int len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::printf("port %d\n", ntohs(addr.sin_port));
  std::fflush(stdout);
  SOCKET caller = accept(listener, nullptr, nullptr);
  if (caller == INVALID_SOCKET) return fail("accept");
  closesocket(listener);
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return fail("SetHandleInformation");
  }

  std::string dropFile = std::string(argv[1]) + "\\DOOR32.SYS";
  FILE* f = std::fopen(dropFile.c_str(), "wb");
  if (!f) return fail("writing DOOR32.SYS");
  std::fprintf(f, "2\r\n%llu\r\n38400\r\nLauncher BBS 1.0\r\n42\r\nIlse Marrow\r\nKestrel\r\n30\r\n60\r\n1\r\n1\r\n",
               static_cast<unsigned long long>(caller));
  std::fclose(f);

  std::wstring command = L"\"" + wide(argv[2]) + L"\" DOOR32.SYS";
  for (int i = 3; i < argc; ++i) command += L" " + wide(argv[i]);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION door{};
  std::wstring dir = wide(argv[1]);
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
  closesocket(caller);
  return static_cast<int>(status);
}
