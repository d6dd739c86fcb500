#include "platform/line/line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/file.h"
#include "platform/line/line_core.h"
#include "platform/line/line_state_posix.h"
#include "platform/posix_extras.h"
#include "platform/stop.h"

namespace vk::platform {

using lines::line;
using lines::Line;
using lines::registerLineRestore;

namespace {

speed_t speedConstant(int32_t speed) {
  switch (speed) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

tcflag_t sizeFlag(int16_t dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

bool sameFile(int a, int b);

LineOpenResult failed(const std::string& device, const std::string& reason) {
  return LineOpenResult{false, device, reason};
}

}  // namespace

std::string portDevicePath(int16_t port) {
  std::string name = "COM" + std::to_string(port);
  std::string resolved = resolveDosName(name);
  struct stat st;
  if (lstat(resolved.c_str(), &st) == 0) return resolved;
  return "/dev/ttyS" + std::to_string(port - 1);
}

std::string portFilesHelp() {
  return "  COMn              the serial line of port n: a link to the device\n"
         "                    (without one, port n is /dev/ttyS<n-1>)\n";
}

LineOpenResult openPort(int16_t port, int16_t irq, int16_t dataBits, int16_t parity,
                        int32_t speed, int16_t flowControl, int16_t useFossil) {
  (void)irq;        // the system's driver knows its device's interrupt line
  (void)useFossil;  // and programs the device itself
  if (line.fd >= 0) closePort();
  std::string device = portDevicePath(port);
  speed_t baud = speedConstant(speed);
  if (baud == B0) return failed(device, "unsupported speed " + std::to_string(speed));

  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failed(device, std::strerror(errno));
  if (!isatty(fd)) {
    ::close(fd);
    return failed(device, "not a serial device");
  }
  if (isStandardStream(fd) || sameFile(fd, STDERR_FILENO)) {
    // The caller's keys and the sysop's would come from one keyboard, and the caller's screen
    // would be the sysop's.
    ::close(fd);
    return failed(device, "the terminal the door runs in, not a line to a caller");
  }
  Line fresh;
  fresh.fd = fresh.outFd = fd;
  fresh.ownsFd = true;
  fresh.termFd = fd;
  fresh.serialPort = true;
  if (tcgetattr(fd, &fresh.saved) != 0) {
    int err = errno;
    ::close(fd);
    return failed(device, std::strerror(err));
  }
  fresh.modemLines = ioctl(fd, TIOCMGET, &fresh.savedLines) == 0;

  termios t = fresh.saved;
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS | CLOCAL);
  t.c_cflag |= CREAD | sizeFlag(dataBits);
  if (parity == 1) t.c_cflag |= PARENB | PARODD;
  if (parity == 2) t.c_cflag |= PARENB;
  // With modem lines, a carrier drop hangs the device up, which wakes any wait at once.
  if (!fresh.modemLines) t.c_cflag |= CLOCAL;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (flowControl == 1 || flowControl == 3) t.c_iflag |= IXON | IXOFF;
  if (flowControl == 2 || flowControl == 3) t.c_cflag |= CRTSCTS;
  t.c_cc[VSTART] = 0x11;  // XON
  t.c_cc[VSTOP] = 0x13;   // XOFF
  // One byte at least and no timer: with the descriptor non-blocking, an empty read says "none
  // yet" (EAGAIN), and only a hung-up line reads as the end of its data.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, baud);
  cfsetospeed(&t, baud);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    int err = errno;
    tcsetattr(fd, TCSANOW, &fresh.saved);
    ::close(fd);
    return failed(device, std::strerror(err));
  }
  if (fresh.modemLines) {
    int raise = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &raise);
  }
  tcflush(fd, TCIFLUSH);  // reception starts with an empty buffer
  line = std::move(fresh);
  lines::startCore(/*telnet=*/false, line.modemLines);
  registerLineRestore();
  return LineOpenResult{true, device, ""};
}

namespace {

// How long a connection to the BBS may take to be made.
constexpr int kConnectMillis = 5000;

bool isSocket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// A descriptor of the door's own on what `fd` is open on, so that not blocking on it leaves the
// BBS's description of it as it was; -1 when the system cannot give one (then the door makes the
// handed-down description non-blocking and puts its flags back at the end).
int ownDescription(int fd, int access) { return extras::reopenDescriptor(fd, access); }

// Sets `line` up to use the handed-down `fd` for reading (`in`) or writing.
void useHandedDown(Line& l, int fd, bool in, bool out) {
  int access = in && out ? O_RDWR : in ? O_RDONLY : O_WRONLY;
  bool sock = isSocket(fd);
  int use = fd;
  bool owned = false;
  if (!sock) {
    use = ownDescription(fd, access);
    owned = use >= 0;
    if (!owned) {
      use = fd;
      int slot = l.restoreFlagsFd[0] < 0 ? 0 : 1;
      l.restoreFlagsFd[slot] = fd;
      l.savedFlags[slot] = fcntl(fd, F_GETFL);
      fcntl(fd, F_SETFL, l.savedFlags[slot] | O_NONBLOCK);
    }
  }
  if (in) {
    l.fd = use;
    l.ownsFd = owned;
    l.socket = sock;
  }
  if (out) {
    l.outFd = use;
    l.ownsOutFd = owned && !in;
    l.outSocket = sock;
  }
}

// A terminal device as the line: raw for the visit, its speed and flow control left alone.
void takeTerminal(Line& l, int fd) {
  if (!isatty(fd) || tcgetattr(fd, &l.saved) != 0) return;
  l.termFd = fd;
  termios t = l.saved;
  cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
  l.modemLines = ioctl(fd, TIOCMGET, &l.savedLines) == 0;
}

// A connected Unix-domain stream socket to the one listening at `path`, or -1 with the reason.
int connectToPath(const std::string& path, std::string& reason) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) {
    reason = "a path longer than a socket's address holds (" + std::to_string(sizeof addr.sun_path - 1) + " bytes)";
    return -1;
  }
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, path.size());
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  // Made at once or refused at once (a listener whose queue is full: EAGAIN), never waited for.
  int err = 0;
  do {
    err = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
  } while (err == EINTR);
  if (err != 0) {
    reason = std::strerror(err);
    ::close(s);
    return -1;
  }
  return s;
}

// A connected socket to `address`: TCP to HOST:PORT, or Unix-domain to a path; -1 with the
// reason.
int connectTo(const std::string& address, std::string& reason) {
  if (isSocketPath(address)) return connectToPath(address, reason);
  std::string host, port;
  if (!splitAddress(address, host, port)) {
    reason = "not HOST:PORT";
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int err = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); err != 0) {
    reason = gai_strerror(err);
    return -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectMillis);
  int fd = -1;
  reason = "no address";
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) {
      reason = std::strerror(errno);
      continue;
    }
    int err = ::connect(s, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    while (err == EINPROGRESS || err == EINTR) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) {
        err = ETIMEDOUT;
        break;
      }
      int wakeFd = stopWakeFd();
      pollfd ps[2] = {{s, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
      poll(ps, wakeFd >= 0 ? 2 : 1, static_cast<int>(left));
      serviceStop();
      if (!(ps[0].revents & (POLLOUT | POLLERR | POLLHUP))) continue;
      socklen_t len = sizeof err;
      if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    }
    if (err != 0) {
      reason = std::strerror(err);
      ::close(s);
      continue;
    }
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // keys and answers, not bulk
    fd = s;
  }
  freeaddrinfo(found);
  return fd;
}

}  // namespace

namespace {

bool sameFile(int a, int b) {
  if (a < 0 || b < 0) return false;
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// What a descriptor is open on.
HandleLook descriptorKind(int fd) {
  HandleLook look;
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return look;
  if (S_ISSOCK(st.st_mode)) {
    int type = 0, listening = 0;
    socklen_t len = sizeof type;
    getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len);
    len = sizeof listening;
    getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len);
    sockaddr_storage peer{};
    len = sizeof peer;
    if (type != SOCK_STREAM) {
      look.kind = HandleKind::datagramSocket;
    } else if (listening) {
      look.kind = HandleKind::listeningSocket;
    } else if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
      look.kind = HandleKind::unconnectedSocket;
    } else {
      look.kind = isTcpSocket(fd) ? HandleKind::connectedTcpSocket : HandleKind::connectedStreamSocket;
    }
    return look;
  }
  if (isatty(fd)) {
    look.kind = HandleKind::terminal;
    if (const char* name = ttyname(fd)) look.name = name;
    return look;
  }
  look.kind = S_ISCHR(st.st_mode)    ? HandleKind::nonTerminalDevice
              : S_ISFIFO(st.st_mode) ? HandleKind::pipe
              : S_ISREG(st.st_mode)  ? HandleKind::plainFile
              : S_ISDIR(st.st_mode)  ? HandleKind::directory
                                     : HandleKind::other;
  return look;
}

}  // namespace

namespace {

// The descriptors open when the door started; none noted: unknown.
std::optional<std::vector<int>>& handedDown() {
  static std::optional<std::vector<int>> open;
  return open;
}

}  // namespace

void noteHandedDownHandles() { handedDown() = extras::openDescriptors(); }

std::string handleMismatch(const LineChoice& choice) {
  if (handleIsNoNumber(choice)) return "not a number";
  HandleLook look = descriptorKind(choice.handle);
  if (look.kind == HandleKind::notOpen) return "not an open descriptor";
  // A number the door has taken for a descriptor of its own since (its wake pipe, a file).
  if (const auto& open = handedDown(); open && !std::binary_search(open->begin(), open->end(), choice.handle)) {
    return "not handed down by the BBS";
  }
  if (choice.kind == LineKind::inheritedSocket) return isConnectedStream(look.kind) ? "" : describe(look);
  if (choice.kind == LineKind::inheritedDevice) return look.kind == HandleKind::terminal ? "" : describe(look);
  return {};
}

bool standardStreamsCarryACaller() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    HandleKind kind = descriptorKind(fd).kind;
    if (kind != HandleKind::terminal && !isConnectedStream(kind)) return false;
  }
  return true;
}

bool isStandardStream(int handle) {
  return sameFile(handle, STDIN_FILENO) || sameFile(handle, STDOUT_FILENO);
}

LineOpenResult openLine(const LineChoice& choice) {
  if (line.fd >= 0) closePort();
  Line fresh;
  std::string device;
  switch (choice.kind) {
    case LineKind::serialPort:
      return failed("COM port", "opened by openPort");
    case LineKind::inheritedDevice:
    case LineKind::inheritedSocket: {
      device = handedDownName(choice, "descriptor");
      if (std::string mismatch = handleMismatch(choice); !mismatch.empty()) return failed(device, mismatch);
      useHandedDown(fresh, choice.handle, true, true);
      takeTerminal(fresh, choice.handle);
      break;
    }
    case LineKind::standardStreams: {
      device = "standard input and output";
      if (fcntl(STDIN_FILENO, F_GETFD) < 0 || fcntl(STDOUT_FILENO, F_GETFD) < 0) {
        return failed(device, "not open");
      }
      useHandedDown(fresh, STDIN_FILENO, true, false);
      useHandedDown(fresh, STDOUT_FILENO, false, true);
      fresh.outIsIn = sameFile(fresh.fd, fresh.outFd);
      takeTerminal(fresh, STDIN_FILENO);
      break;
    }
    case LineKind::connection: {
      device = choice.address;
      std::string reason;
      int fd = connectTo(choice.address, reason);
      if (fd < 0) return failed(device, reason);
      fresh.fd = fresh.outFd = fd;
      fresh.ownsFd = true;
      fresh.socket = fresh.outSocket = true;
      break;
    }
  }
  line = std::move(fresh);
  lines::startCore(choice.telnet, line.modemLines, doorIsTelnetsFarEnd(choice));
  registerLineRestore();
  return LineOpenResult{true, device, ""};
}


bool standardErrorIsOnLine(const LineChoice& choice) {
  int err = STDERR_FILENO;
  if (sameFile(err, line.fd) || sameFile(err, line.outFd)) return true;
  switch (choice.kind) {
    case LineKind::standardStreams: return sameFile(err, STDIN_FILENO) || sameFile(err, STDOUT_FILENO);
    case LineKind::inheritedDevice:
    case LineKind::inheritedSocket: return sameFile(err, choice.handle);
    case LineKind::serialPort:
    case LineKind::connection: return false;
  }
  return false;
}


LineLook lookAtLine(const LineChoice& choice, int16_t port) {
  LineLook look;
  switch (choice.kind) {
    case LineKind::serialPort: {
      std::string path = portDevicePath(port);
      look.what = path;
      char target[4096];
      ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
      if (n > 0) look.what += ", a link to " + std::string(target, static_cast<size_t>(n));
      struct stat st;
      if (stat(path.c_str(), &st) != 0) {
        look.what += ": " + std::string(std::strerror(errno));
      } else if (!S_ISCHR(st.st_mode)) {
        look.what += ": not a serial device";
      } else if (access(path.c_str(), R_OK | W_OK) != 0) {
        look.what += ": this user may not open it (" + std::string(std::strerror(errno)) + ")";
      } else {
        look.what += ": a terminal device this user may open";
        look.usable = true;
      }
      return look;
    }
    case LineKind::inheritedDevice:
    case LineKind::inheritedSocket: {
      // Usable as the visit finds it: open, handed down, and of the kind the comm type names.
      std::string mismatch = handleMismatch(choice);
      look.usable = mismatch.empty();
      look.what = "descriptor " + std::to_string(choice.handle) + ": " +
                  (look.usable ? describe(descriptorKind(choice.handle)) : mismatch);
      return look;
    }
    case LineKind::standardStreams: {
      std::string in = describe(descriptorKind(STDIN_FILENO)), out = describe(descriptorKind(STDOUT_FILENO));
      look.what = standardStreamsNamed(in, out, sameFile(STDIN_FILENO, STDOUT_FILENO));
      look.usable = !in.empty() && !out.empty();
      return look;
    }
    case LineKind::connection:
      look.what = "a connection to " + choice.address + ", made when the visit starts (not tried now)";
      look.usable = true;
      return look;
  }
  return look;
}

bool isTcpSocket(int fd) {
  if (!isSocket(fd)) return false;
  int type = 0;
  socklen_t len = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) return false;
  sockaddr_storage addr{};
  len = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return false;
  return addr.ss_family == AF_INET || addr.ss_family == AF_INET6;
}

}  // namespace vk::platform
