// Which line the caller is on: what the start-up settles from the drop file and the command line,
// and the driver opens.
#pragma once

#include <cstdint>
#include <string>

namespace vk::platform {

enum class LineKind : int16_t {
  serialPort = 0,       // the port of the drop file: COMn or /dev/ttyS<n-1>, opened by openPort
  inheritedDevice = 1,  // a serial device's descriptor, open already (DOOR32.SYS comm type 1)
  inheritedSocket = 2,  // a socket's descriptor, open already (DOOR32.SYS comm type 2)
  standardStreams = 3,  // standard input and output
  connection = 4,       // a connection the door makes: to HOST:PORT, or to a Unix-domain socket's path
};

struct LineChoice {
  LineKind kind = LineKind::serialPort;
  int handle = -1;      // the descriptor of an inherited line
  std::string address;  // HOST:PORT of a connection (a numeric IPv6 host in brackets), or a path
  bool telnet = false;  // the far end speaks telnet: commands filtered, 255 doubled
  bool utf8 = false;     // the caller's terminal speaks UTF-8, not code page 437
  bool blank255 = false;  // every byte 255 goes out as a blank: a relay takes 255 for telnet's IAC
  std::string handleText{};  // the inherited descriptor as the drop file wrote it (empty: not written)
};

/// What a descriptor (a handle on Windows) is open on, as the system tells.
enum class HandleKind {
  notOpen,
  connectedTcpSocket,     // a caller's own telnet connection, as a rule
  connectedStreamSocket,  // connected, of another family (a Unix-domain socket pair)
  unconnectedSocket,
  listeningSocket,
  datagramSocket,
  terminal,           // a terminal device (POSIX)
  console,            // the console (Windows)
  serialDevice,       // a serial device (Windows' COM ports)
  nonTerminalDevice,  // a character device that is no terminal (POSIX)
  nonSerialDevice,    // a character device that is neither the console nor serial (Windows)
  pipe,
  plainFile,
  directory,
  other,
};

struct HandleLook {
  HandleKind kind = HandleKind::notOpen;
  std::string name;  // the device's name where the system gives one (a terminal's path)
};

/// A connected stream socket, TCP or not: a line a caller can be on.
inline bool isConnectedStream(HandleKind kind) {
  return kind == HandleKind::connectedTcpSocket || kind == HandleKind::connectedStreamSocket;
}

/// The look in a few words, as reasons and the self-check name it ("a connected TCP socket",
/// "a terminal (/dev/pts/3)"); empty when not open.
std::string describe(const HandleLook& look);

/// True when the drop file wrote the inherited line's handle as something that is no number.
bool handleIsNoNumber(const LineChoice& choice);

/// The inherited line as reasons name it: `word` ("descriptor", "handle") and its number, or the
/// text the drop file wrote where that is no number.
std::string handedDownName(const LineChoice& choice, const std::string& word);

/// Standard input and output as the self-check names them, from what each is (`in`, `out`;
/// empty: closed): once when both are one and the same (`one`), else each for itself.
std::string standardStreamsNamed(const std::string& in, const std::string& out, bool one);

/// True when the door itself is telnet's far end on the line and answers the caller's
/// negotiation: a telnet line it opened (standard input and output, a connection, a device). On
/// a socket or a device a BBS handed down the BBS has negotiated, and it is left at that.
inline bool doorIsTelnetsFarEnd(const LineChoice& choice) {
  return choice.telnet && choice.kind != LineKind::inheritedSocket && choice.kind != LineKind::inheritedDevice;
}

/// True when a connection's address names a Unix-domain socket by its path: it has a slash (or,
/// as Windows writes paths, a backslash) in it, which no HOST:PORT has.
bool isSocketPath(const std::string& address);

/// Splits a connection's HOST:PORT, a numeric IPv6 host in brackets taken out of them; false
/// when it names no host or no port.
bool splitAddress(const std::string& address, std::string& host, std::string& port);

}  // namespace vk::platform
