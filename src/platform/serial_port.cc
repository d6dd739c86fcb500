#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/dos_file.h"
#include "platform/stop.h"

namespace vk::platform {

namespace {

// Bytes collected before they go to the device in one write: the kernel paces them at the line
// speed either way, and one system call per byte would cost more than the line.
constexpr size_t kOutputChunk = 512;
constexpr size_t kInputChunk = 256;

struct Line {
  int fd = -1;
  bool modemLines = false;  // the device reports carrier detect
  bool hungUp = false;      // the far end is gone
  bool gaveUp = false;      // a send waited for the line and gave up when the carrier went
  long lastLook = -1;  // the coarse clock's millisecond when the carrier was last asked about
  int16_t carrierMode = 0;
  termios saved{};
  int savedLines = 0;
  std::string out;    // waiting to be written
  std::string in;     // received, not yet read
  size_t inNext = 0;  // the next unread byte of `in`
};

Line line;
DriverCounts counts;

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

PortOpenResult failed(const std::string& device, const std::string& reason) {
  return PortOpenResult{false, device, reason};
}

// One look at the carrier holds until the system's coarse clock moves on (a few milliseconds at
// most). The door looks before every character it sends; a system call for each, or even a
// precise clock reading, would cost more than the characters, while a carrier that drops is still
// noticed within that tick, and at once by any read or write on the line.
long coarseTick() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// True when the far end has gone, as far as one look without waiting can tell.
bool farEndGone() {
  if (line.hungUp) return true;
  long now = coarseTick();
  if (now == line.lastLook) return false;
  line.lastLook = now;
  if (line.modemLines) {
    int bits = 0;
    if (ioctl(line.fd, TIOCMGET, &bits) == 0) return (bits & TIOCM_CD) == 0;
    line.hungUp = true;
    return true;
  }
  pollfd p{line.fd, 0, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) line.hungUp = true;
  return line.hungUp;
}

// Writes out the collected bytes, waiting for the device as long as it takes. Under carrier
// mode 1 a wait gives up, dropping what is left, once the far end is gone; false then. A line
// that is already gone takes the bytes into the void, as a transmitter sends whether anyone
// listens or not: the carrier test before the next character notices. `limit` bounds the wait
// (used on the way out, where nothing may hold the door); 0 waits as long as it takes.
bool writeOut(std::chrono::milliseconds limit = std::chrono::milliseconds(0)) {
  auto start = std::chrono::steady_clock::now();
  bool bounded = limit.count() > 0;
  size_t done = 0;
  bool ok = true;
  bool waited = false;
  while (done < line.out.size()) {
    ssize_t n = ::write(line.fd, line.out.data() + done, line.out.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Flow control or a full transmitter: wait until it drains, watching the carrier.
      waited = true;
      if (line.carrierMode == 1 && farEndGone()) {
        line.gaveUp = true;
        ok = false;
        break;
      }
      if (bounded && std::chrono::steady_clock::now() - start > limit) {
        ok = false;
        break;
      }
      int wakeFd = stopWakeFd();
      pollfd ps[2] = {{line.fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
      poll(ps, wakeFd >= 0 ? 2 : 1, 100);
      if (!bounded) serviceStop();
      continue;
    }
    line.hungUp = true;  // EIO, EPIPE: the line is gone
    if (waited && line.carrierMode == 1) {
      line.gaveUp = true;  // it went while the bytes were held up
      ok = false;
    }
    break;
  }
  line.out.clear();
  return ok;
}

}  // namespace

std::string portDevicePath(int16_t port) {
  std::string name = "COM" + std::to_string(port);
  std::string resolved = resolveDosName(name);
  struct stat st;
  if (lstat(resolved.c_str(), &st) == 0) return resolved;
  return "/dev/ttyS" + std::to_string(port - 1);
}

PortOpenResult openPort(int16_t port, int16_t& irq, int16_t dataBits, int16_t parity,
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
  Line fresh;
  fresh.fd = fd;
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
  return PortOpenResult{true, device, ""};
}

void setCarrierMode(int16_t mode) { line.carrierMode = mode; }

int16_t carrierLost() {
  ++counts.carrierTests;
  if (line.fd < 0) return 0;
  return farEndGone() ? 1 : 0;
}

int16_t sendByte(uint8_t byte) {
  if (line.fd < 0) return 1;
  ++counts.sends;
  if (line.gaveUp) return 0;
  line.out += static_cast<char>(byte);
  if (line.out.size() >= kOutputChunk && !writeOut()) return 0;
  return 1;
}

bool flushLineOutput() {
  if (line.fd < 0 || line.out.empty()) return true;
  return writeOut();
}

int16_t byteWaiting() {
  if (line.fd < 0) return 0;
  flushLineOutput();
  if (line.inNext < line.in.size()) return 1;
  line.in.clear();
  line.inNext = 0;
  char buf[kInputChunk];
  ssize_t n;
  do {
    n = ::read(line.fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    line.in.assign(buf, static_cast<size_t>(n));
    return 1;
  }
  if (n == 0 || errno == EIO) line.hungUp = true;
  return 0;
}

uint8_t readByte() {
  if (line.inNext >= line.in.size() && !byteWaiting()) return 0;
  return static_cast<uint8_t>(line.in[line.inNext++]);
}

void closePort() {
  if (line.fd < 0) return;
  if (!line.hungUp) writeOut(std::chrono::milliseconds(1000));
  termios back = line.saved;
  back.c_cflag &= ~HUPCL;  // never drop DTR on the caller
  tcsetattr(line.fd, TCSANOW, &back);
  if (line.modemLines) ioctl(line.fd, TIOCMSET, &line.savedLines);
  ::close(line.fd);
  line = Line{};
}

int lineFd() { return line.fd; }

void noteLineAlive() {
  if (line.fd >= 0 && !line.hungUp && !line.modemLines) line.lastLook = coarseTick();
}

DriverCounts driverCounts() { return counts; }
void resetDriverCounts() { counts = DriverCounts{}; }

}  // namespace vk::platform
