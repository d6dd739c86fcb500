// The line's POSIX state, shared by its opening and its running; the driver's own.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

#include "platform/line/line.h"

namespace vk::platform::lines {

struct Line {
  int fd = -1;     // where bytes arrive (and leave, but for standard output)
  int outFd = -1;  // where bytes leave
  // outFd is another descriptor for the same file as fd (standard input and output on one
  // terminal or one socket): whatever happens to the one happens to the other, and a look at fd
  // serves both.
  bool outIsIn = false;
  bool ownsFd = false, ownsOutFd = false;  // opened by the door, so closed by it at the end
  bool socket = false, outSocket = false;  // sent and received without blocking, per call
  bool modemLines = false;  // the device reports carrier detect (the core is told as it opens)
  int termFd = -1;       // the terminal device whose settings the door changed, or -1
  bool serialPort = false;  // COMn: the door raised DTR and RTS and sets them back
  termios saved{};
  int savedLines = 0;
  // Handed-down descriptions the door had to make non-blocking, and their flags before.
  int restoreFlagsFd[2] = {-1, -1};
  int savedFlags[2] = {0, 0};
};

/// The POSIX part of the one line of the visit; fd -1 while none is open.
extern Line line;

}  // namespace vk::platform::lines
