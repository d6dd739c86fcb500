// The caller's line: the serial-port driver's operations, on a serial device or on the lines
// BBS packages hand a door today.
//
// Port n is the entry "COMn" in the door's current directory when one exists (found like every
// DOS-style name, so "com2" does too), which a sysop makes a link to the real device
// (/dev/ttyUSB0, /dev/ttyACM0, a pseudo-terminal); otherwise /dev/ttyS<n-1>. The other kinds of
// line (openLine) are a descriptor the BBS opened and handed down, the door's standard input and
// output, and a connection the door makes to the BBS. Once a line is open every operation below
// works the same on each kind; on a line that is no serial device the carrier is the far end
// still being there. The door never hangs a caller up: a line is left as the BBS had it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line/line_choice.h"

namespace vk::platform {

struct LineOpenResult {
  bool ok = false;
  std::string device;  // the path tried
  std::string reason;  // why it failed, empty when it did not
};

/// The path that port `port` opens.
std::string portDevicePath(int16_t port);

/// What the usage says of the serial ports among the node's files: how port n is found on this
/// system, in lines of the usage's shape.
std::string portFilesHelp();

/// Opens a line of any kind but the serial port, raw: a terminal device is set to 8 bits, no
/// echo, no line editing, no signals from keys and no output processing, its settings kept for
/// closePort; its speed stays as the BBS set it. A descriptor that is not open, a standard input
/// or output that is closed, and a connection that cannot be made are refused.
LineOpenResult openLine(const LineChoice& choice);

/// True when standard error reaches the caller: it is the open line, or the line `choice` names
/// (standard output, a handed-down descriptor) before it is open. What is meant for the sysop
/// must not go there.
bool standardErrorIsOnLine(const LineChoice& choice);

/// What opening the line of `choice` (for the serial port, port `port`) would meet, found by
/// looking only: nothing is opened, sent or changed.
struct LineLook {
  bool usable = false;
  std::string what;  // "COM2, a link to /dev/ttyUSB0: a serial device this user may open"
};
LineLook lookAtLine(const LineChoice& choice, int16_t port);

/// Notes the handles the door was started with, before it opens any of its own: a handle a
/// DOOR32.SYS names that was not among them is none the BBS handed down, whatever the door has
/// open under that number by then. Until it is called every open handle counts as handed down.
void noteHandedDownHandles();

/// Why the descriptor a DOOR32.SYS hands down (`choice.handle`, as written `choice.handleText`)
/// is not what its kind wants, a connected stream socket for a socket, a terminal for a serial
/// device: what it is instead ("a listening socket", "a pipe", "a plain file", "not an open
/// descriptor", "not handed down by the BBS", "not a number"). Empty when it is what it should
/// be.
std::string handleMismatch(const LineChoice& choice);
/// True when standard input and output are each a terminal or a connected socket: a caller can
/// be there.
bool standardStreamsCarryACaller();
/// True when `handle` is the door's standard input or output (the same file).
bool isStandardStream(int handle);

/// True when `fd` is a TCP socket (the caller's own telnet connection, as a rule).
bool isTcpSocket(int fd);

/// Opens the port: raw 8-bit line (no echo, no translation either way), `dataBits` 5 to 8,
/// `parity` 0 none / 1 odd / 2 even, one stop bit, `speed` one of 300, 1200, 2400, 4800, 9600,
/// 19200, 38400, 57600, 115200, `flowControl` 0 none / 1 XON/XOFF / 2 RTS/CTS / 3 both. Saves
/// the device's settings and modem-control lines for closePort. `irq` is only read, and
/// `useFossil` is not used: the system's driver programs the device.
LineOpenResult openPort(int16_t port, int16_t irq, int16_t dataBits, int16_t parity,
                        int32_t speed, int16_t flowControl, int16_t useFossil);

/// With `on`, the caller's terminal speaks UTF-8: every byte sent goes out as the UTF-8 of what
/// code page 437 shows for it (ESC, BS, CR, LF and BEL stay controls), and what the caller types
/// as UTF-8 comes in as the code page 437 bytes it stands for. Off, bytes go both ways as they
/// are. For the line that is open.
void setCallerUtf8(bool on);

/// With `on`, every byte 255 sent goes out as a blank (32), the glyph code page 437 shows for it
/// anyway: for a BBS that relays the door's bytes to a telnet caller without doubling 255, whose
/// telnet would take it and the byte after it as a command. For the line that is open.
void setCallerBlank255(bool on);

/// With 1, a send that waits gives up as soon as the carrier is lost.
void setCarrierMode(int16_t mode);

/// Nonzero while the carrier is gone: the carrier-detect line is low on a device with modem
/// lines, or the far end has hung up (a pseudo-terminal's other side closed, a failed write).
/// 0 when no port is open.
int16_t carrierLost();

/// The same, from a look now: what an earlier look in this tick of the clock found does not
/// count. For the moments that decide how the visit ends (a stop signal that may be a hang-up).
int16_t carrierLostNow();

/// Sends one byte; 1 once it is on its way, 0 when the send gave up (carrier lost under carrier
/// mode 1). 1 at once when no port is open.
int16_t sendByte(uint8_t byte);

/// Sends the bytes in turn, each as sendByte does after a carrier test as carrierLost makes;
/// stops before the first byte whose test finds the carrier gone, or at the first whose send
/// gave up. The number of bytes on their way.
size_t sendBytes(std::string_view bytes);

/// Nonzero when a received byte is waiting.
int16_t byteWaiting();

/// The oldest received byte, removed; 0 when none.
uint8_t readByte();

/// Stops reception and puts the device's settings and modem-control lines back as they were,
/// except that closing never hangs up: the BBS decides about the call. A descriptor the door was
/// handed is neither closed nor shut down; only a connection the door made itself is closed.
void closePort();

/// The descriptor the line's bytes arrive on, -1 when no port is open.
int lineFd();
/// The descriptor they leave by when it is another one on another file (standard output to a
/// pipe, say), else -1: waits watch it for the far end going.
int lineOutFd();

/// Tells the driver that a wait just saw the line readable and not hung up: as good as a look at
/// the carrier.
void noteLineAlive();

/// Tells the driver what a wait just found on the line: `reported` when input, a hang-up or an
/// error woke it, false when the line had nothing. Told nothing came, byteWaiting does not read
/// the line again until a wait reports it or the system's coarse clock moves on (code that looks
/// for keys without waiting still sees them within a tick); a read that takes all there is counts
/// the same.
void noteLineWait(bool reported);

/// Writes out what sendByte has collected. False when the line gave up.
bool flushLineOutput();
}  // namespace vk::platform
