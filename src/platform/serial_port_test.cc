#include "platform/serial_port.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace vk::platform {
namespace {

using vk::testing::PtyPair;
using vk::testing::TempDir;

struct OpenLine {
  TempDir dir;
  PtyPair pty;
  PortOpenResult result;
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
  PortOpenResult none = openPort(3, irq, 8, 0, 9600, 0, 0);
  EXPECT_FALSE(none.ok);
  vk::testing::writeFile("COM3", "not a device");
  PortOpenResult file = openPort(3, irq, 8, 0, 9600, 0, 0);
  EXPECT_FALSE(file.ok);
  EXPECT_EQ(file.device, "COM3");
  EXPECT_EQ(file.reason, "not a serial device");
  PtyPair pty;
  pty.linkAs("COM3");
  PortOpenResult speed = openPort(3, irq, 8, 0, 14400, 0, 0);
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

TEST(SerialPort, CloseRestoresTheSettings) {
  TempDir dir;
  PtyPair pty;
  pty.linkAs("COM2");
  termios before{};
  tcgetattr(pty.lineSideFd(), &before);
  before.c_lflag |= ECHO | ICANON;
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
  EXPECT_EQ(after.c_cflag & ~HUPCL, before.c_cflag & ~HUPCL);
  EXPECT_EQ(lineFd(), -1);
}

TEST(SerialPort, NoPortOpen) {
  EXPECT_EQ(carrierLost(), 0);
  EXPECT_EQ(sendByte('x'), 1);
  EXPECT_EQ(byteWaiting(), 0);
  EXPECT_EQ(readByte(), 0);
  closePort();
}

}  // namespace
}  // namespace vk::platform
