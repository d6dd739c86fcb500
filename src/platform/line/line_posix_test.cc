#include "platform/line/line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/line/line_testing.h"
#include "platform/wait/wait.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace vk::platform {
namespace {

using vk::testing::PtyPair;
using vk::testing::TempDir;

struct OpenLine {
  TempDir dir;
  PtyPair pty;
  LineOpenResult result;
  explicit OpenLine(int32_t speed = 38400, int16_t flow = 0, const char* link = "COM2") {
    pty.linkAs(link);
    int16_t irq = 0;
    result = openPort(2, irq, 8, 0, speed, flow, 0);
    setCarrierMode(1);
  }
  ~OpenLine() { closePort(); }
};

std::string drain() {
  std::string got;
  while (byteWaiting()) got += static_cast<char>(readByte());
  return got;
}

TEST(SerialPort, DeviceIsTheComLinkOrTheSystemPort) {
  TempDir dir;
  EXPECT_EQ(portDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(portDevicePath(4), "/dev/ttyS3");
  PtyPair pty;
  pty.linkAs("com2");
  EXPECT_EQ(portDevicePath(2), "com2");
}

TEST(SerialPort, OpenAppliesTheSettings) {
  struct Case {
    int32_t speed;
    speed_t constant;
    int16_t flow;
    bool xon, rtscts;
  } cases[] = {
      {300, B300, 0, false, false},       {2400, B2400, 0, false, false},
      {9600, B9600, 1, true, false},      {38400, B38400, 2, false, true},
      {115200, B115200, 3, true, true},
  };
  for (const auto& c : cases) {
    OpenLine line(c.speed, c.flow, "COM2");
    ASSERT_TRUE(line.result.ok) << line.result.reason;
    termios t{};
    ASSERT_EQ(tcgetattr(line.pty.lineSideFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.constant) << c.speed;
    EXPECT_EQ(cfgetispeed(&t), c.constant) << c.speed;
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | HUPCL), 0u);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xon) << c.speed;
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts) << c.speed;
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  }
}

TEST(SerialPort, OpenFailuresAreReported) {
  TempDir dir;
  int16_t irq = 0;
  LineOpenResult none = openPort(3, irq, 8, 0, 9600, 0, 0);
  EXPECT_FALSE(none.ok);
  vk::testing::writeFile("COM3", "not a device");
  LineOpenResult file = openPort(3, irq, 8, 0, 9600, 0, 0);
  EXPECT_FALSE(file.ok);
  EXPECT_EQ(file.device, "COM3");
  EXPECT_EQ(file.reason, "not a serial device");
  PtyPair pty;
  pty.linkAs("COM3");
  LineOpenResult speed = openPort(3, irq, 8, 0, 14400, 0, 0);
  EXPECT_FALSE(speed.ok);
  EXPECT_EQ(lineFd(), -1);
}

TEST(SerialPort, EveryByteValuePassesBothWaysUnchanged) {
  OpenLine line;
  ASSERT_TRUE(line.result.ok) << line.result.reason;
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (char c : all) EXPECT_EQ(sendByte(static_cast<uint8_t>(c)), 1);
  ASSERT_TRUE(flushLineOutput());
  EXPECT_EQ(line.pty.receiveExactly(256), all);

  line.pty.send(all);
  std::string got;
  for (int tries = 0; tries < 200 && got.size() < 256; ++tries) {
    got += drain();
    if (got.size() < 256) usleep(5000);
  }
  EXPECT_EQ(got, all);
  EXPECT_EQ(byteWaiting(), 0);
  EXPECT_EQ(readByte(), 0);
  EXPECT_EQ(carrierLost(), 0);  // an empty line is no hang-up
}

TEST(SerialPort, XonXoffAreConsumedWhenThatFlowControlIsOn) {
  OpenLine line(19200, 1);
  ASSERT_TRUE(line.result.ok);
  line.pty.send(std::string("a\x11" "b\x13" "c\x11", 6));
  std::string got;
  for (int tries = 0; tries < 100 && got.size() < 3; ++tries) {
    got += drain();
    if (got.size() < 3) usleep(5000);
  }
  EXPECT_EQ(got, "abc");
}

TEST(SerialPort, HangUpIsCarrierLoss) {
  OpenLine line;
  ASSERT_TRUE(line.result.ok);
  EXPECT_EQ(carrierLost(), 0);
  line.pty.hangUp();
  usleep(10000);  // one look at the carrier holds for a tick of the system's coarse clock
  EXPECT_NE(carrierLost(), 0);
  // Bytes for a line that is gone go into the void at once; nothing waits for them.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(sendByte('x'), 1);
  EXPECT_EQ(byteWaiting(), 0);
}

// A send held up by flow control gives up once the carrier goes, and stays given up.
TEST(SerialPort, HeldUpSendGivesUpWhenTheCarrierGoes) {
  OpenLine line(19200, 1);
  ASSERT_TRUE(line.result.ok);
  line.pty.send("\x13");  // XOFF: the caller's terminal asks the door to hold on
  usleep(20000);
  std::thread hangUp([&] {
    usleep(200000);
    line.pty.hangUp();
  });
  int16_t result = 1;
  long sent = 0;
  for (; sent < 10000000 && result == 1; ++sent) result = sendByte('x');
  hangUp.join();
  EXPECT_EQ(result, 0) << "after " << sent << " bytes";
  EXPECT_EQ(sendByte('y'), 0);
  EXPECT_NE(carrierLost(), 0);
}

// A run of bytes: each after a carrier test, up to the first the line cannot take.
TEST(SerialPort, ARunOfBytesStopsWhereTheLineDoes) {
  std::string run;
  for (int i = 0; i < 1300; ++i) run += static_cast<char>(i * 7);  // over two pieces of output
  enum class Then { nothing, hangUp, holdUpAndHangUp };
  struct Case {
    const char* name;
    Then then;
    size_t bytes;
    bool allTaken;
  } cases[] = {
      {"a line that is there takes it all", Then::nothing, run.size(), true},
      {"a line that has gone takes nothing", Then::hangUp, 3, false},
      {"a line held up that goes stops the run", Then::holdUpAndHangUp, 10000000, false},
  };
  for (const auto& c : cases) {
    OpenLine line(19200, 1);
    ASSERT_TRUE(line.result.ok);
    std::thread hangUp;
    if (c.then == Then::hangUp) {
      line.pty.hangUp();
      usleep(10000);  // past the tick that the last look at the carrier holds for
    } else if (c.then == Then::holdUpAndHangUp) {
      line.pty.send("\x13");  // XOFF
      usleep(20000);
      hangUp = std::thread([&] {
        usleep(200000);
        line.pty.hangUp();
      });
    }
    std::string bytes = c.then == Then::nothing ? run : std::string(c.bytes, 'x');
    resetDriverCounts();
    size_t taken = sendBytes(bytes);
    if (hangUp.joinable()) hangUp.join();
    EXPECT_EQ(taken == bytes.size(), c.allTaken) << c.name << ": " << taken;
    // A carrier test and a send for every byte taken; at most one send more, of the byte the
    // line gave up on.
    EXPECT_GE(driverCounts().carrierTests, static_cast<long>(taken)) << c.name;
    EXPECT_GE(driverCounts().sends, static_cast<long>(taken)) << c.name;
    EXPECT_LE(driverCounts().sends, static_cast<long>(taken) + 1) << c.name;
    if (c.allTaken) {
      ASSERT_TRUE(flushLineOutput());
      EXPECT_EQ(line.pty.receiveExactly(run.size()), run) << c.name;
    } else {
      EXPECT_EQ(sendBytes("y"), 0u) << c.name;
      EXPECT_NE(carrierLost(), 0) << c.name;
    }
  }
}

TEST(SerialPort, CloseRestoresTheSettings) {
  TempDir dir;
  PtyPair pty;
  pty.linkAs("COM2");
  termios before{};
  tcgetattr(pty.lineSideFd(), &before);
  before.c_lflag |= ECHO | ICANON;
  before.c_cflag |= HUPCL;  // a device set to hang up on its last close
  cfsetspeed(&before, B1200);
  tcsetattr(pty.lineSideFd(), TCSANOW, &before);
  int16_t irq = 0;
  ASSERT_TRUE(openPort(2, irq, 8, 0, 57600, 3, 0).ok);
  sendByte('z');
  closePort();
  EXPECT_EQ(pty.receive(100), "z");  // what waited went out before the close
  termios after{};
  tcgetattr(pty.lineSideFd(), &after);
  EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B1200));
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON), before.c_lflag & (ECHO | ICANON));
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  // All as it was but HUPCL, which stays off: the close never drops DTR and the caller.
  EXPECT_EQ(after.c_cflag & HUPCL, 0u);
  EXPECT_EQ(after.c_cflag & ~HUPCL, before.c_cflag & ~HUPCL);
  EXPECT_EQ(lineFd(), -1);
}

// [SECTION] Reading what is there

// A look that found the line empty holds for the rest of the coarse clock's tick: asking again
// and again costs no read, however often a loop asks.
TEST(LineReads, AnEmptyLineIsReadAtMostOnceATick) {
  OpenLine line;
  ASSERT_TRUE(line.result.ok);
  resetDriverCounts();
  long start = coarseMillis();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(byteWaiting(), 0);
  EXPECT_LE(driverCounts().reads, 1 + (coarseMillis() - start));
}

// A wait that found nothing on the line is a look too: after it, asking for a byte reads nothing
// (unless the tick moved on in between, which a few rounds may meet once).
TEST(LineReads, AWaitThatFoundNothingSparesTheRead) {
  OpenLine line;
  ASSERT_TRUE(line.result.ok);
  resetDriverCounts();
  for (int round = 0; round < 20; ++round) {
    waitForInput(6);  // longer than a tick: the next look could not go by the last read
    ASSERT_EQ(byteWaiting(), 0);
  }
  EXPECT_LE(driverCounts().reads, 2);
}

// A key that comes after a look found the line empty is read as soon as the wait reports it,
// within the same tick.
TEST(LineReads, AKeyAfterAnEmptyLookIsReadOnceTheWaitReportsIt) {
  OpenLine line;
  ASSERT_TRUE(line.result.ok);
  for (char key : std::string("abcdefghij")) {
    ASSERT_EQ(byteWaiting(), 0);
    line.pty.send(std::string(1, key));
    waitForInput(1000);
    ASSERT_EQ(byteWaiting(), 1) << key;
    EXPECT_EQ(readByte(), key);
  }
}

// Code that looks for keys without waiting (a screen going out, between its items) still sees a
// key once the tick is over.
TEST(LineReads, AKeyIsSeenWithoutAWaitOnceTheTickIsOver) {
  OpenLine line;
  ASSERT_TRUE(line.result.ok);
  ASSERT_EQ(byteWaiting(), 0);
  line.pty.send("k");
  int tries = 0;
  while (tries < 100 && !byteWaiting()) {
    usleep(5000);
    ++tries;
  }
  ASSERT_EQ(byteWaiting(), 1);
  EXPECT_EQ(readByte(), 'k');
}

// A read that fills the driver's buffer may leave more behind: the next look reads on.
TEST(LineReads, AFullReadIsFollowedByAnother) {
  OpenLine line;
  ASSERT_TRUE(line.result.ok);
  std::string sent;
  for (int i = 0; i < 1000; ++i) sent += static_cast<char>('a' + i % 26);
  line.pty.send(sent);
  usleep(50000);  // all of it on the line
  waitForInput(1000);
  std::string got;
  while (got.size() < sent.size() && byteWaiting()) got += static_cast<char>(readByte());
  EXPECT_EQ(got, sent);
}

// [SECTION] The lines of today's BBS packages

std::string allBytes() {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  return all;
}

std::string readAll(int fd, size_t bytes) {
  std::string got;
  char buf[4096];
  for (int tries = 0; tries < 200 && got.size() < bytes; ++tries) {
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    if (got.size() < bytes) usleep(5000);
  }
  return got;
}

std::string receiveOnLine(size_t bytes) {
  std::string got;
  for (int tries = 0; tries < 200 && got.size() < bytes; ++tries) {
    got += drain();
    if (got.size() < bytes) usleep(5000);
  }
  return got;
}

// A socket handed down by the BBS: every byte both ways, the far end going is a lost carrier,
// and the end leaves the BBS's descriptor open, its flags as they were, the call not hung up.
TEST(Lines, AnInheritedSocket) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  int flagsBefore = fcntl(pair[0], F_GETFL);
  LineOpenResult r = openLine(LineChoice{LineKind::inheritedSocket, pair[0], "", false});
  ASSERT_TRUE(r.ok) << r.reason;
  setCarrierMode(1);
  for (char c : allBytes()) EXPECT_EQ(sendByte(static_cast<uint8_t>(c)), 1);
  ASSERT_TRUE(flushLineOutput());
  EXPECT_EQ(readAll(pair[1], 256), allBytes());
  ASSERT_EQ(send(pair[1], allBytes().data(), 256, 0), 256);
  EXPECT_EQ(receiveOnLine(256), allBytes());
  EXPECT_EQ(carrierLost(), 0);
  closePort();
  EXPECT_EQ(fcntl(pair[0], F_GETFL), flagsBefore);
  ASSERT_EQ(send(pair[0], "still", 5, 0), 5);  // neither closed nor shut down
  EXPECT_EQ(readAll(pair[1], 5), "still");

  ASSERT_TRUE(openLine(LineChoice{LineKind::inheritedSocket, pair[0], "", false}).ok);
  close(pair[1]);
  usleep(10000);
  EXPECT_NE(carrierLost(), 0);
  closePort();
  close(pair[0]);
}

TEST(Lines, TelnetOnASocket) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  ASSERT_TRUE(openLine(LineChoice{LineKind::inheritedSocket, pair[0], "", true}).ok);
  for (char c : std::string("a\xFF" "b")) sendByte(static_cast<uint8_t>(c));
  flushLineOutput();
  // Character mode asked for once, first: the door echoes, and keys come one by one.
  EXPECT_EQ(readAll(pair[1], 10), "\xFF\xFB\x01\xFF\xFB\x03" "a\xFF\xFF" "b");
  std::string keys("\xFF\xFB\x01\xFF\xFA\x18\x00xterm\xFF\xF0" "4\r\n\xFF\xFF", 19);
  ASSERT_EQ(send(pair[1], keys.data(), keys.size(), 0), static_cast<ssize_t>(keys.size()));
  EXPECT_EQ(receiveOnLine(3), "4\r\xFF");
  // Commands alone leave no key, and no hang-up either.
  ASSERT_EQ(send(pair[1], "\xFF\xF1", 2, 0), 2);
  usleep(10000);
  EXPECT_EQ(byteWaiting(), 0);
  EXPECT_EQ(carrierLost(), 0);
  // A full piece of commands alone leaves more to read: the key behind it comes in the same look.
  std::string flood;
  for (int i = 0; i < 300; ++i) flood += "\xFF\xF1";
  flood += "k";
  ASSERT_EQ(send(pair[1], flood.data(), flood.size(), 0), static_cast<ssize_t>(flood.size()));
  waitForInput(1000);
  ASSERT_EQ(byteWaiting(), 1);
  EXPECT_EQ(readByte(), 'k');
  closePort();
  close(pair[0]);
  close(pair[1]);
}

// A serial descriptor handed down (here a pseudo-terminal): raw for the visit, as it was after,
// and still open.
// A run of bytes on telnet: each byte 255 doubled, wherever it falls in the run or the output.
TEST(Lines, TelnetDoublesTheByte255InARun) {
  std::string long1(600, 'x'), long2(600, 'y');
  long1[511] = '\xFF';
  long2[512] = '\xFF';
  for (std::string run : {std::string("\xFF"), std::string("a\xFF"), std::string("\xFF" "b"),
                          std::string("a\xFF\xFF" "b"), long1, long2}) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_TRUE(openLine(LineChoice{LineKind::inheritedSocket, pair[0], "", true}).ok);
    EXPECT_EQ(sendBytes(run), run.size());
    flushLineOutput();
    std::string doubled;
    for (char c : run) doubled += c == '\xFF' ? std::string("\xFF\xFF") : std::string(1, c);
    EXPECT_EQ(readAll(pair[1], 6 + doubled.size()), "\xFF\xFB\x01\xFF\xFB\x03" + doubled) << run.size();
    closePort();
    close(pair[0]);
    close(pair[1]);
  }
}

// Where 255 goes out as a blank, it does on every way out, telnet or not, with UTF-8 or not
// (there it is the no-break space's two bytes, and no 255 anyway).
TEST(Lines, TheByte255AsABlankOnEveryWayOut) {
  struct Case {
    bool telnet, utf8;
    std::string out;  // of "a\xFF\xFF" "b" by sendBytes, then 255 by sendByte
  } cases[] = {{false, false, "a  b "}, {true, false, "a  b "}, {false, true, "a  b "}};
  for (const auto& c : cases) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_TRUE(openLine(LineChoice{LineKind::inheritedSocket, pair[0], "", c.telnet}).ok);
    setCallerUtf8(c.utf8);
    setCallerBlank255(true);
    EXPECT_EQ(sendBytes("a\xFF\xFF" "b"), 4u);
    sendByte(0xFF);
    flushLineOutput();
    std::string start = c.telnet ? "\xFF\xFB\x01\xFF\xFB\x03" : "";
    EXPECT_EQ(readAll(pair[1], start.size() + c.out.size()), start + c.out) << c.telnet << c.utf8;
    closePort();
    close(pair[0]);
    close(pair[1]);
  }
}

// Standard input and output on one socket or one terminal are watched once; on two files,
// each. Either way the far end going is noticed by a wait and the carrier test after it.
TEST(Lines, StandardStreamsAreWatchedOncePerFile) {
  enum class Streams { oneSocket, oneTerminal, socketAndPipe };
  struct Case {
    const char* name;
    Streams streams;
    bool outWatched;
  } cases[] = {
      {"one socket", Streams::oneSocket, false},
      {"one terminal", Streams::oneTerminal, false},
      {"a socket in, a pipe out", Streams::socketAndPipe, true},
  };
  for (const auto& c : cases) {
    int pair[2], pipeFds[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    PtyPair pty;
    int in = pair[0], out = pair[0];
    if (c.streams == Streams::oneTerminal) in = out = open(pty.linePath().c_str(), O_RDWR | O_NOCTTY);
    if (c.streams == Streams::socketAndPipe) {
      ASSERT_EQ(pipe(pipeFds), 0);
      out = pipeFds[1];
    }
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    if (child == 0) {
      // The child holds nothing of the far ends, or their going would not be seen.
      for (int fd : {pair[1], pipeFds[0], report[0], pty.callerFd()}) {
        if (fd >= 0) close(fd);
      }
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      char watched = 'x', noticed = 'x';
      if (openLine(LineChoice{LineKind::standardStreams, -1, "", false}).ok) {
        watched = lineOutFd() >= 0 ? 'w' : '-';
        (void)!write(report[1], &watched, 1);
        waitForInput(3000);
        usleep(5000);  // past the tick of the last look at the carrier
        noticed = carrierLost() != 0 ? 'h' : '-';
      }
      (void)!write(report[1], &noticed, 1);
      _exit(0);
    }
    close(report[1]);
    char watched = 0, noticed = 0;
    ASSERT_EQ(read(report[0], &watched, 1), 1) << c.name;
    EXPECT_EQ(watched, c.outWatched ? 'w' : '-') << c.name;
    // The far end goes: the caller's socket or terminal, or the pipe's reader.
    if (c.streams == Streams::oneSocket) close(pair[1]);
    if (c.streams == Streams::oneTerminal) {
      close(in);
      pty.hangUp();
    }
    if (c.streams == Streams::socketAndPipe) close(pipeFds[0]);
    ASSERT_EQ(read(report[0], &noticed, 1), 1) << c.name;
    EXPECT_EQ(noticed, 'h') << c.name;
    waitpid(child, nullptr, 0);
    close(report[0]);
    for (int fd : {pair[0], pair[1], pipeFds[0], pipeFds[1]}) {
      if (fd >= 0) close(fd);
    }
  }
}

TEST(Lines, AnInheritedSerialDevice) {
  PtyPair pty;
  int fd = ::open(pty.linePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios before{};
  tcgetattr(fd, &before);
  before.c_lflag |= ECHO | ICANON | ISIG;
  before.c_oflag |= OPOST;
  tcsetattr(fd, TCSANOW, &before);
  ASSERT_TRUE(openLine(LineChoice{LineKind::inheritedDevice, fd, "", false}).ok);
  termios during{};
  tcgetattr(fd, &during);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);
  pty.send(allBytes());
  EXPECT_EQ(receiveOnLine(256), allBytes());
  sendByte('\n');
  flushLineOutput();
  EXPECT_EQ(pty.receive(100), "\n");  // no output processing: no CR added
  closePort();
  termios after{};
  tcgetattr(fd, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_GE(fcntl(fd, F_GETFD), 0);
  close(fd);
}

TEST(Lines, AConnectionTheDoorMakes) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::string address = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  LineOpenResult r = openLine(LineChoice{LineKind::connection, -1, address, false});
  ASSERT_TRUE(r.ok) << r.reason;
  int bbs = accept(listener, nullptr, nullptr);
  ASSERT_GE(bbs, 0);
  for (char c : allBytes()) sendByte(static_cast<uint8_t>(c));
  flushLineOutput();
  EXPECT_EQ(readAll(bbs, 256), allBytes());  // plain bytes: no telnet unless asked
  closePort();
  char b = 0;
  EXPECT_EQ(recv(bbs, &b, 1, 0), 0);  // the door's own connection is closed at the end
  close(bbs);
  close(listener);
}

TEST(Lines, RefusedOpensSayWhy) {
  struct Case {
    LineChoice choice;
    std::string device, reason;
  } cases[] = {
      {{LineKind::inheritedSocket, 987, "", false}, "descriptor 987", "not an open descriptor"},
      {{LineKind::inheritedDevice, -1, "", false}, "descriptor -1", "not an open descriptor"},
      {{LineKind::connection, -1, "no-port-here", false}, "no-port-here", "not HOST:PORT"},
      {{LineKind::connection, -1, "127.0.0.1:1", false}, "127.0.0.1:1", "Connection refused"},
  };
  for (const auto& c : cases) {
    LineOpenResult r = openLine(c.choice);
    EXPECT_FALSE(r.ok) << c.device;
    EXPECT_EQ(r.device, c.device);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(lineFd(), -1);
  }
}

TEST(SerialPort, NoPortOpen) {
  EXPECT_EQ(carrierLost(), 0);
  EXPECT_EQ(sendByte('x'), 1);
  EXPECT_EQ(sendBytes("xyz"), 3u);
  EXPECT_EQ(byteWaiting(), 0);
  EXPECT_EQ(readByte(), 0);
  closePort();
}

}  // namespace
}  // namespace vk::platform
