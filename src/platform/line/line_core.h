// The line's core: what every system's line keeps and does the same way (the bytes waiting to go
// out and come in, their coding for the caller, the carrier's looks and the sends' rules). Each
// system's own part (line_system.h) only opens, reads some, writes some, tells the far end gone
// and closes. The driver's own.
#pragma once

#include <cstdint>
#include <string>

#include "common/cp437.h"
#include "platform/line/telnet.h"

namespace vk::platform::lines {

struct Core {
  bool open = false;
  bool modemLines = false;  // the device reports carrier detect
  bool hungUp = false;      // the far end is gone
  bool gaveUp = false;      // a send waited for the line and gave up when the carrier went
  long lastLook = -1;       // the coarse clock's millisecond when the carrier was last asked about
  int16_t carrierMode = 0;
  bool telnet = false;
  TelnetInput telnetIn;
  bool utf8 = false;  // the caller's terminal speaks UTF-8: code page 437 converted both ways
  bool blank255 = false;  // the byte 255 goes out as a blank
  common::Utf8ToCp437 utf8In;
  std::string out;    // waiting to be written
  std::string in;     // received, not yet read
  size_t inNext = 0;  // the next unread byte of `in`
  // The coarse clock's millisecond when the line was last found with nothing more to read (a
  // wait that did not report it, a read that took less than it asked for), -1 when it may have.
  long emptyAt = -1;
};

/// The core of the one line of the visit; `open` false while none is open.
extern Core core;

/// A line the system's part has just opened: the core starts afresh on it, telnet's request for
/// character mode waiting to go out first where the line speaks telnet; with `answerTelnet` the
/// caller's negotiation is answered as well (the door is telnet's far end itself).
void startCore(bool telnet, bool modemLines, bool answerTelnet = false);

/// Puts the line back as the BBS had it, when the program ends another way than through
/// closePort.
void registerLineRestore();

}  // namespace vk::platform::lines
