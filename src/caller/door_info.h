// The door info record: what the BBS told the door about the caller and the line, and the
// settings the start-up derives from it. One instance for the whole run, all zero at start.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/flag.h"
#include "platform/line/line_choice.h"

namespace vk::caller {

/// A text field of exactly N bytes. It holds N bytes of code 0 until its first store; every
/// store cuts the value to N bytes or fills it up with blanks on the right.
template <size_t N>
class FixedText {
 public:
  FixedText& operator=(std::string_view value) {
    size_t n = value.size() < N ? value.size() : N;
    std::memcpy(bytes_.data(), value.data(), n);
    std::memset(bytes_.data() + n, ' ', N - n);
    return *this;
  }
  /// All N bytes, padding included.
  std::string_view view() const { return {bytes_.data(), N}; }
  std::string str() const { return std::string(view()); }
  static constexpr size_t size() { return N; }

 private:
  std::array<char, N> bytes_{};
};

struct DoorInfo {
  // [Caller] from the drop file, or the local-mode defaults of the start-up
  int32_t secondsLeft = 0;      // time allowance for this visit, seconds; shown, never enforced
  std::string secondsLeftText;  // its drop-file line as written, for the self-check
  FixedText<30> userName;       // the caller's name for the status line
  FixedText<40> userRealName;   // full name (CHAIN.TXT, DOOR.SYS); nothing shows it
  int16_t securityLevel = 0;    // nothing reads it
  int16_t downloads = 0;        // nothing reads it
  int16_t uploads = 0;          // nothing reads it
  int16_t userAge = 0;          // CHAIN.TXT only; nothing reads it
  int16_t userSex = 0;          // 1 male, 2 female, 0 not given (CHAIN.TXT)
  Flag ansiCapable = 0;         // the terminal takes ANSI; CHAIN.TXT may store 1
  FixedText<40> bbsName;        // nothing reads it
  FixedText<40> sysopName;      // CHAIN.TXT, DORINFO; nothing reads it
  int16_t nodeNumber = 0;       // DOOR.SYS only; nothing reads it
  int32_t connectSpeed = 0;     // the caller's speed, bit/s; 0: the caller sits at the console
  int32_t portSpeed = 0;        // the port's speed, bit/s (CHAIN.TXT, DOOR.SYS)
  int16_t comPort = 0;          // serial port number, 1 for the first; 0 becomes 2 at start-up
  int16_t commType = 0;         // DOOR32.SYS: 0 local, 1 a serial descriptor, 2 a telnet socket
  int32_t commHandle = 0;       // DOOR32.SYS: the descriptor handed down, open already

  // [Link and screen] derived by the start-up
  int16_t statusForeground = 0;  // status line colours (14 on 1), set before anything else
  int16_t statusBackground = 0;
  int32_t openSpeed = 0;         // speed the port is opened at, bit/s; 0: no port
  Flag localMode = 0;            // no caller on the line: nothing sent, read or watched
  int16_t parity = 0;            // 0 none, 1 odd, 2 even
  std::string errorMessage;      // the failure that ends the door; the debug log writes it
  std::string doorTitle;         // right end of the status line, and every debug-log line
  Flag directScreen = 0;         // local output through the console operations, not the device
  int16_t serialPort = 0;        // port number handed to the driver: a copy of comPort
  int16_t flowControl = 0;       // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
  int16_t fossilMode = 0;        // 0: the driver programs the port itself
  int16_t portIrq = 0;           // 0: the port's usual interrupt line
  int16_t dataBits = 0;          // data bits per character
  bool portOpen = false;         // the port is open: the exit closes it only then
  std::string pausePromptText;   // banner of the pause prompt
  Flag ansiEnabled = 0;          // output produces colour codes and ANSI sequences
  Flag statusLineOn = 0;         // row 25 of the local screen belongs to the status line

  // [Today's lines] set by the start-up from the options and DOOR32.SYS
  platform::LineChoice line;     // which line the link opens: the serial port unless said so
  std::string commHandleText;    // DOOR32.SYS: the handle's line as written, for its refusal
};

/// The one record of the run. Every part of the door reads and writes its fields directly.
extern DoorInfo doorInfo;

}  // namespace vk::caller
