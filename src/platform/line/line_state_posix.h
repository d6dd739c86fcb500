// The line's state, shared by its opening and its running; the driver's own.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

#include "platform/line/line.h"
#include "common/cp437.h"
#include "platform/line/telnet.h"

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
  bool modemLines = false;  // the device reports carrier detect
  bool hungUp = false;      // the far end is gone
  bool gaveUp = false;      // a send waited for the line and gave up when the carrier went
  long lastLook = -1;  // the coarse clock's millisecond when the carrier was last asked about
  int16_t carrierMode = 0;
  int termFd = -1;       // the terminal device whose settings the door changed, or -1
  bool serialPort = false;  // COMn: the door raised DTR and RTS and sets them back
  termios saved{};
  int savedLines = 0;
  // Handed-down descriptions the door had to make non-blocking, and their flags before.
  int restoreFlagsFd[2] = {-1, -1};
  int savedFlags[2] = {0, 0};
  bool telnet = false;
  TelnetInput telnetIn;
  bool utf8 = false;  // the caller's terminal speaks UTF-8: code page 437 converted both ways
  common::Utf8ToCp437 utf8In;
  std::string out;    // waiting to be written
  std::string in;     // received, not yet read
  size_t inNext = 0;  // the next unread byte of `in`
  // The coarse clock's millisecond when the line was last found with nothing more to read (a
  // wait that did not report it, a read that took less than it asked for), -1 when it may have.
  long emptyAt = -1;
};

/// The one line of the visit; fd -1 while none is open.
extern Line line;

/// Puts the line back as the BBS had it, when the program ends another way than through
/// closePort.
void registerLineRestore();

}  // namespace vk::platform::lines
