// The line's state on Windows, shared by its opening and its running; the driver's own.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/line/line.h"

namespace vk::platform::lines {

enum class Kind {
  none,
  socket,   // a Winsock socket: handed down, adopted, or the door's own connection
  pipe,     // a pipe (or anything else that only blocks): read by a thread of the door's
  console,  // the console itself, standard input and output being the caller
  comm,     // a serial device
};

/// What a thread reading a pipe and the door share.
struct PipeReader {
  std::mutex lock;
  std::string data;    // read, not yet taken
  bool ended = false;  // the pipe's writer has gone
  HANDLE event = nullptr;  // set while data waits or the pipe has ended
};

/// A serial device.
struct Comm {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool overlapped = false;  // opened for overlapped use (the door's own always is)
  bool owned = false;       // opened by the door (COMn), so closed by it
  OVERLAPPED readOv{};
  bool readPending = false;
  char readBuf[256] = {};
  std::string arrived;  // read, not yet taken
  OVERLAPPED writeOv{};
  OVERLAPPED statusOv{};
  DWORD statusMask = 0;
  bool statusPending = false;
  bool restore = false;  // the device's settings are put back at the end
  DCB savedDcb{};
  COMMTIMEOUTS savedTimeouts{};
  bool maskSaved = false;  // the device's event mask as it was, known
  DWORD savedMask = 0;
  bool maskSet = false;  // the door set a mask of its own, to be put back
};

struct Line {
  Kind kind = Kind::none;
  int number = -1;  // what lineFd reports: the handle's value
  SOCKET sock = INVALID_SOCKET;
  bool ownsSocket = false;  // made or adopted by the door, so closed by it
  WSAEVENT netEvent = WSA_INVALID_EVENT;
  HANDLE in = nullptr, out = nullptr;  // a pipe's or the console's handles
  std::shared_ptr<PipeReader> reader;
  DWORD savedInMode = 0, savedOutMode = 0;
  UINT savedOutputCp = 0;
  bool consoleModes = false;
  Comm comm;
  bool modemLines = false;  // the device reports carrier detect (the core is told as it opens)
};

/// The Windows part of the one line of the visit; kind none while none is open.
extern Line line;

/// Makes sure Winsock is started; false when it cannot be.
bool startWinsock();

/// Starts reading a serial device or a pipe, once the line is set up.
void startReading();


}  // namespace vk::platform::lines
