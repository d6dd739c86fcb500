#include "platform/line/line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/clock.h"
#include "platform/line/caller_coding.h"
#include "platform/line/line_state_posix.h"
#include "platform/line/line_testing.h"
#include "platform/posix_extras.h"
#include "platform/program.h"
#include "platform/stop.h"

namespace vk::platform {

namespace lines {

Line line;

void registerLineRestore() { atProgramEnd(closePort); }

}  // namespace lines

using lines::line;
using lines::Line;

namespace {

// Bytes collected before they go to the device in one write: the kernel paces them at the line
// speed either way, and one system call per byte would cost more than the line.
constexpr size_t kOutputChunk = 512;
constexpr size_t kInputChunk = 256;
// Pieces of input one look at the line reads at most before it returns to the game.
constexpr int kPiecesPerLook = 16;
// How long the close waits for a line to take what is still to go out.
constexpr int kClosingFlushMillis = 40;
// ... and how long a pause in the line's taking ends that wait.
constexpr int kClosingStallMillis = 2;

DriverCounts counts;
std::string* sendSink = nullptr;

// One look at the carrier holds until the system's coarse clock moves on (a few milliseconds at
// most). The door looks before every character it sends; a system call for each, or even a
// precise clock reading, would cost more than the characters, while a carrier that drops is still
// noticed within that tick, and at once by any read or write on the line (coarseMillis).

// True when the far end has gone, as far as one look without waiting can tell. A look that
// finds it gone is never forgotten: the carrier does not come back within a call.
bool farEndGone(long now) {
  if (line.hungUp) return true;
  if (now == line.lastLook) return false;
  line.lastLook = now;
  if (line.modemLines) {
    int bits = 0;
    if (ioctl(line.fd, TIOCMGET, &bits) != 0 || (bits & TIOCM_CD) == 0) {
      line.hungUp = true;
      return true;
    }
  }
  // The far end is there while its side of the line is open (on a device with modem lines too,
  // which a hang-up takes away). A socket's peer that shut its side down is gone as well.
  const short shutDown = extras::peerShutdownEvents();
  pollfd ps[2] = {{line.fd, static_cast<short>(line.socket ? shutDown : 0), 0},
                  {line.outFd, static_cast<short>(line.outSocket ? shutDown : 0), 0}};
  nfds_t n = line.outFd != line.fd && !line.outIsIn ? 2 : 1;
  if (poll(ps, n, 0) > 0) {
    for (nfds_t i = 0; i < n; ++i) {
      if (ps[i].revents & (POLLHUP | POLLERR | POLLNVAL | shutDown)) line.hungUp = true;
    }
  }
  return line.hungUp;
}

ssize_t writeSome(const char* data, size_t size) {
  if (line.outSocket) return ::send(line.outFd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  return ::write(line.outFd, data, size);
}

ssize_t readSome(char* data, size_t size) {
  ++counts.reads;
  if (line.socket) return ::recv(line.fd, data, size, MSG_DONTWAIT);
  return ::read(line.fd, data, size);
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
    ssize_t n = writeSome(line.out.data() + done, line.out.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Flow control or a full transmitter: wait until it drains, watching the carrier.
      waited = true;
      if (line.carrierMode == 1 && farEndGone(coarseMillis())) {
        line.gaveUp = true;
        ok = false;
        break;
      }
      if (bounded && std::chrono::steady_clock::now() - start > limit) {
        ok = false;
        break;
      }
      // The far end going (a hang-up, a reset, a caller who shuts its side) wakes the wait as
      // the line taking bytes again does, and so does a stop.
      int wakeFd = stopWakeFd();
      const short shutDown = extras::peerShutdownEvents();
      pollfd ps[3] = {{line.outFd, static_cast<short>(POLLOUT | (line.outSocket ? shutDown : 0)), 0},
                      {wakeFd, POLLIN, 0},
                      {line.fd, static_cast<short>(line.socket ? shutDown : 0), 0}};
      nfds_t count = line.fd != line.outFd ? 3 : 2;
      if (wakeFd < 0) ps[1].fd = -1;
      // On the way out a line that takes nothing for a moment is taken to take nothing more.
      int wait = bounded ? kClosingStallMillis : 100;
      int ready = poll(ps, count, wait);
      if (ready > 0 && ((ps[0].revents | ps[2].revents) & (POLLHUP | POLLERR | POLLNVAL | shutDown))) {
        line.hungUp = true;
        if (line.carrierMode == 1) {
          line.gaveUp = true;
          ok = false;
        }
        break;
      }
      if (bounded && ready == 0) {
        ok = false;
        break;
      }
      if (!bounded) serviceStop();
      continue;
    }
    line.hungUp = true;  // EIO, EPIPE, ECONNRESET: the line is gone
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

void setCarrierMode(int16_t mode) { line.carrierMode = mode; }

void setCallerUtf8(bool on) {
  line.utf8 = on;
  line.utf8In = common::Utf8ToCp437{};
}

int16_t carrierLost() {
  ++counts.carrierTests;
  if (line.fd < 0) return 0;
  return farEndGone(coarseMillis()) ? 1 : 0;
}

int16_t carrierLostNow() {
  if (line.fd < 0) return 0;
  line.lastLook = -1;
  return farEndGone(coarseMillis()) ? 1 : 0;
}

namespace {

// The byte into what goes out; false when the line gave up. `wrote` is set when the collected
// bytes went to the device.
bool putByte(uint8_t byte, bool& wrote) {
  ++counts.sends;
  if (line.fd < 0) {
    if (sendSink) *sendSink += static_cast<char>(byte);
    return true;
  }
  if (line.gaveUp) return false;
  putCallerByte(byte, line.telnet, line.utf8, line.out);
  if (line.out.size() < kOutputChunk) return true;
  wrote = true;
  return writeOut();
}

}  // namespace

int16_t sendByte(uint8_t byte) {
  bool wrote = false;
  return putByte(byte, wrote) ? 1 : 0;
}

size_t sendBytes(std::string_view bytes) {
  // One reading of the clock serves the carrier looks of the whole run, until the device is
  // written to: nothing else between two bytes takes any time.
  long now = line.fd >= 0 ? coarseMillis() : 0;
  for (size_t i = 0; i < bytes.size();) {
    ++counts.carrierTests;
    if (line.fd >= 0 && farEndGone(now)) return i;
    // Bytes that go out as they are (for telnet, all but the byte 255, which it doubles), up to
    // the end of the piece of output: the carrier tests before each of them find what this one
    // found, at the same reading of the clock and with nothing in between, and each goes on its
    // way as this one does.
    size_t n = 0;
    if (line.fd >= 0 && !line.gaveUp && !line.utf8 && line.out.size() < kOutputChunk) {
      n = std::min(bytes.size() - i, kOutputChunk - line.out.size());
      if (line.telnet) n = std::min(n, bytes.substr(i, n).find('\xFF'));
    }
    if (n > 0) {
      counts.carrierTests += static_cast<long>(n) - 1;
      counts.sends += static_cast<long>(n);
      line.out.append(bytes.substr(i, n));
      i += n;
      if (line.out.size() < kOutputChunk) continue;
      if (!writeOut()) return i - 1;  // the last byte is the one whose send gave up
      now = coarseMillis();
      continue;
    }
    bool wrote = false;
    if (!putByte(static_cast<uint8_t>(bytes[i]), wrote)) return i;
    ++i;
    if (wrote) now = coarseMillis();
  }
  return bytes.size();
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
  // Nothing has come since the last look found the line empty: no read until a wait reports
  // the line, or the coarse clock moves on.
  if (line.emptyAt == coarseMillis()) return 0;
  char buf[kInputChunk];
  // A caller who sends nothing but telnet's commands, as fast as the line goes, must not hold
  // the door here: a look reads a few pieces at most, and a stop acts between them.
  for (int piece = 0; piece < kPiecesPerLook; ++piece) {
    serviceStop();
    ssize_t n;
    do {
      n = readSome(buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      if (n == 0 || errno == EIO || errno == ECONNRESET || errno == ENOTCONN) line.hungUp = true;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) line.emptyAt = coarseMillis();
      return 0;
    }
    // A read that took less than it asked for took all there was; one that filled the buffer
    // may have left more.
    bool tookAll = static_cast<size_t>(n) < sizeof buf;
    line.emptyAt = tookAll ? coarseMillis() : -1;
    std::string_view got(buf, static_cast<size_t>(n));
    if (!line.telnet && !line.utf8) {
      line.in.assign(got);
      return 1;
    }
    // What was only telnet's commands, or the start of a character, leaves nothing for the door
    // yet: read on, while there is more.
    takeCallerBytes(got, line.telnet, line.utf8, line.telnetIn, line.utf8In, line.in);
    if (!line.in.empty()) return 1;
    if (tookAll) return 0;
  }
  return 0;
}

uint8_t readByte() {
  if (line.inNext >= line.in.size() && !byteWaiting()) return 0;
  return static_cast<uint8_t>(line.in[line.inNext++]);
}

void closePort() {
  if (line.fd < 0) return;
  // What waits goes out, but a line that takes nothing (a caller who reads no more, a terminal
  // held by XOFF) does not hold the end up: the door ends within moments of being told to.
  if (!line.hungUp) writeOut(std::chrono::milliseconds(kClosingFlushMillis));
  if (line.termFd >= 0) {
    termios back = line.saved;
    if (line.serialPort) back.c_cflag &= ~HUPCL;  // never drop DTR on the caller
    tcsetattr(line.termFd, TCSANOW, &back);
    if (line.serialPort && line.modemLines) ioctl(line.termFd, TIOCMSET, &line.savedLines);
  }
  for (int i = 0; i < 2; ++i) {
    if (line.restoreFlagsFd[i] >= 0) fcntl(line.restoreFlagsFd[i], F_SETFL, line.savedFlags[i]);
  }
  if (line.ownsOutFd && line.outFd != line.fd) ::close(line.outFd);
  if (line.ownsFd) ::close(line.fd);
  line = Line{};
}

int lineFd() { return line.fd; }

int lineOutFd() { return line.outFd != line.fd && !line.outIsIn ? line.outFd : -1; }

void noteLineAlive() {
  if (line.fd >= 0 && !line.hungUp && !line.modemLines) line.lastLook = coarseMillis();
}

void noteLineWait(bool reported) {
  if (line.fd >= 0) line.emptyAt = reported ? -1 : coarseMillis();
}

DriverCounts driverCounts() { return counts; }
void captureSendsWithoutPort(std::string* sink) { sendSink = sink; }
void resetDriverCounts() { counts = DriverCounts{}; }

}  // namespace vk::platform
