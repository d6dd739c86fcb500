// The line's own part on POSIX systems: a descriptor (or two) that never blocks.
#include "platform/line/line_system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/line/line.h"
#include "platform/line/line_core.h"
#include "platform/line/line_state_posix.h"
#include "platform/posix_extras.h"
#include "platform/stop.h"

namespace vk::platform {

namespace lines {

Line line;

namespace system {

bool farEndGone() {
  if (core.modemLines) {
    int bits = 0;
    if (ioctl(line.fd, TIOCMGET, &bits) != 0 || (bits & TIOCM_CD) == 0) return true;
  }
  // The far end is there while its side of the line is open (on a device with modem lines too,
  // which a hang-up takes away). A socket's peer that shut its side down is gone as well.
  const short shutDown = extras::peerShutdownEvents();
  pollfd ps[2] = {{line.fd, static_cast<short>(line.socket ? shutDown : 0), 0},
                  {line.outFd, static_cast<short>(line.outSocket ? shutDown : 0), 0}};
  nfds_t n = line.outFd != line.fd && !line.outIsIn ? 2 : 1;
  bool gone = false;
  if (poll(ps, n, 0) > 0) {
    for (nfds_t i = 0; i < n; ++i) {
      if (ps[i].revents & (POLLHUP | POLLERR | POLLNVAL | shutDown)) gone = true;
    }
  }
  return gone;
}

long readSome(char* into, size_t size) {
  ssize_t n;
  do {
    n = line.socket ? ::recv(line.fd, into, size, MSG_DONTWAIT) : ::read(line.fd, into, size);
  } while (n < 0 && errno == EINTR);
  if (n > 0) return static_cast<long>(n);
  // The end of the data, or a line that has gone; anything else passes (EAGAIN: nothing yet).
  if (n == 0 || errno == EIO || errno == ECONNRESET || errno == ENOTCONN) return -1;
  return 0;
}

long writeSome(const char* data, size_t size, std::chrono::steady_clock::time_point) {
  for (;;) {
    ssize_t n = line.outSocket ? ::send(line.outFd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL)
                               : ::write(line.outFd, data, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;  // EIO, EPIPE, ECONNRESET: the line is gone
  }
}

Waited waitToWrite(int millis) {
  const short shutDown = extras::peerShutdownEvents();
  int wakeFd = stopWakeFd();
  pollfd ps[3] = {{line.outFd, static_cast<short>(POLLOUT | (line.outSocket ? shutDown : 0)), 0},
                  {wakeFd, POLLIN, 0},
                  {line.fd, static_cast<short>(line.socket ? shutDown : 0), 0}};
  nfds_t count = line.fd != line.outFd ? 3 : 2;
  if (wakeFd < 0) ps[1].fd = -1;
  int ready = poll(ps, count, millis);
  if (ready > 0 && ((ps[0].revents | ps[2].revents) & (POLLHUP | POLLERR | POLLNVAL | shutDown))) {
    return Waited::gone;
  }
  return ready == 0 ? Waited::nothing : Waited::ready;
}

bool emptyLooksHold() { return true; }

void callerUtf8Changed(bool) {}

void close() {
  if (line.termFd >= 0) {
    termios back = line.saved;
    if (line.serialPort) back.c_cflag &= ~HUPCL;  // never drop DTR on the caller
    tcsetattr(line.termFd, TCSANOW, &back);
    if (line.serialPort && core.modemLines) ioctl(line.termFd, TIOCMSET, &line.savedLines);
  }
  for (int i = 0; i < 2; ++i) {
    if (line.restoreFlagsFd[i] >= 0) fcntl(line.restoreFlagsFd[i], F_SETFL, line.savedFlags[i]);
  }
  if (line.ownsOutFd && line.outFd != line.fd) ::close(line.outFd);
  if (line.ownsFd) ::close(line.fd);
  line = Line{};
}

}  // namespace system

}  // namespace lines

using lines::line;

int lineFd() { return line.fd; }

int lineOutFd() { return line.outFd != line.fd && !line.outIsIn ? line.outFd : -1; }

}  // namespace vk::platform
