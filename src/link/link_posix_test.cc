#include "link/link.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "caller/door_info_testing.h"
#include "link/debug_log.h"
#include "link/keys.h"
#include "link/modem.h"
#include "platform/console/console_testing.h"
#include "platform/program.h"
#include "platform/line/line_testing.h"
#include "support/modem_line.h"
#include "support/temp_dir.h"
#include "support/vt_screen.h"

namespace vk::link {
namespace {

using caller::doorInfo;
using vk::testing::ModemLine;
using vk::testing::readFile;
using vk::testing::TempDir;

std::chrono::system_clock::time_point fixedTime() {
  std::tm tm{};
  tm.tm_year = 93;
  tm.tm_mon = 11;
  tm.tm_mday = 31;
  tm.tm_hour = 9;
  tm.tm_min = 5;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// [SECTION] Keys

TEST(ReadKey, LocalKeyComesFirst) {
  ModemLine line;
  line.pty.sendAndWait("m");
  platform::queueLocalKeys("L");
  EXPECT_EQ(readKey(), "L");
  EXPECT_EQ(lastKeySource(), KeySource::local);
  EXPECT_EQ(readKey(), "m");
  EXPECT_EQ(lastKeySource(), KeySource::modem);
  EXPECT_EQ(readKey(), "");
  EXPECT_EQ(lastKeySource(), KeySource::none);
}

// Bytes from the caller are keys one by one, but a terminal's arrow key is one key, as the
// sysop's arrow keys are; any other sequence stays bytes, and a lone ESC is the Escape key.
TEST(ReadKey, ModemBytesAreKeysAndArrowsAreOne) {
  ModemLine line;
  line.pty.sendAndWait(std::string("\0\x1b[A\x1bOD\xDB\x1bx\x1b[2~\x1b[C\x1b", 18));
  std::vector<std::string> got;
  for (int i = 0; i < 12; ++i) got.push_back(waitForKey());
  std::vector<std::string> want = {std::string(1, '\0'), std::string("\0H", 2),
                                   std::string("\0K", 2), "\xDB", "\x1b", "x", "\x1b", "[", "2", "~",
                                   std::string("\0M", 2), "\x1b"};
  EXPECT_EQ(got, want);
  // An ESC whose sequence is late is taken as it stands within a few milliseconds.
  auto t0 = std::chrono::steady_clock::now();
  line.pty.send("\x1b");
  EXPECT_EQ(waitForKey(), "\x1b");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
  platform::queueLocalKeys(std::string("\0;", 2));
  EXPECT_EQ(readKey(), std::string("\0;", 2));  // F1 at the console: one key of two bytes
}

// Each arrow key in both of a terminal's forms, and sequences that the sysop's keyboard would
// take as keys but the line leaves as bytes.
TEST(ReadKey, TheLinesArrowKeysAndNothingElse) {
  struct Case {
    std::string bytes;
    std::vector<std::string> keys;
  } cases[] = {
      {"\x1b[A", {std::string("\0H", 2)}},
      {"\x1b[B", {std::string("\0P", 2)}},
      {"\x1b[C", {std::string("\0M", 2)}},
      {"\x1b[D", {std::string("\0K", 2)}},
      {"\x1bOA", {std::string("\0H", 2)}},
      {"\x1bOB", {std::string("\0P", 2)}},
      {"\x1bOC", {std::string("\0M", 2)}},
      {"\x1bOD", {std::string("\0K", 2)}},
      {"\x1b[H", {"\x1b", "[", "H"}},
      {"\x1bOP", {"\x1b", "O", "P"}},
      {"\x1b[1A", {"\x1b", "[", "1", "A"}},
      {"\x1b[[A", {"\x1b", "[", "[", "A"}},
      {"\x1b\x1b[B", {"\x1b", std::string("\0P", 2)}},
      {"\x1b" "A", {"\x1b", "A"}},
  };
  ModemLine line;
  for (const auto& c : cases) {
    line.pty.send(c.bytes);
    // The bytes of one case arrive together: once the first key is there, so are the others.
    std::vector<std::string> got = {waitForKey()};
    for (std::string key; !(key = readKey()).empty();) got.push_back(key);
    EXPECT_EQ(got, c.keys) << c.bytes.substr(1);
  }
}

TEST(ReadKey, EachEmptyModemPollTestsTheCarrierOnce) {
  ModemLine line;
  platform::resetDriverCounts();
  EXPECT_EQ(readKey(), "");
  EXPECT_EQ(platform::driverCounts().carrierTests, 1);
  platform::queueLocalKeys("k");
  EXPECT_EQ(readKey(), "k");
  EXPECT_EQ(platform::driverCounts().carrierTests, 1);  // a local key: the modem is not read
}

TEST(ReadKey, LocalModeNeverAsksTheDriver) {
  TempDir dir;
  vk::testing::setUpLocalDoor();
  platform::resetDriverCounts();
  EXPECT_EQ(readKey(), "");
  platform::queueLocalKeys("x");
  EXPECT_EQ(readKey(), "x");
  EXPECT_TRUE(checkCarrier());
  ringBell();
  EXPECT_EQ(platform::driverCounts().carrierTests, 0);
  EXPECT_EQ(platform::driverCounts().sends, 0);
  vk::testing::tearDownDoor();
}

// [SECTION] Sending

TEST(SendToModem, OneCarrierTestAndOneSendPerCharacter) {
  ModemLine line;
  platform::resetDriverCounts();
  sendToModem("hello");
  EXPECT_EQ(platform::driverCounts().carrierTests, 5);
  EXPECT_EQ(platform::driverCounts().sends, 5);
  sendToModem("");
  EXPECT_EQ(platform::driverCounts().carrierTests, 5);
  ringBell();
  platform::flushLineOutput();
  EXPECT_EQ(line.pty.receive(100), "hello\x07");
}

// [SECTION] Pause prompt

// [SECTION] Start-up and exit

TEST(StartLink, SpeedsAccepted) {
  for (int32_t s : {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
    EXPECT_TRUE(isAcceptedSpeed(s)) << s;
  }
  for (int32_t s : {0, 110, 600, 2401, 14400, 28800, 33600, 56000, 230400, -9600}) {
    EXPECT_FALSE(isAcceptedSpeed(s)) << s;
  }
  ModemLine line(115200);
  EXPECT_TRUE(doorInfo.portOpen);
  EXPECT_EQ(doorInfo.localMode, kFalse);
  termios t{};
  tcgetattr(line.pty.lineSideFd(), &t);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);  // above 2400: both flow controls
}

TEST(StartLink, LocalModeOpensNoPort) {
  TempDir dir;
  vk::testing::setUpLocalDoor();
  EXPECT_EQ(doorInfo.localMode, kTrue);
  EXPECT_FALSE(doorInfo.portOpen);
  EXPECT_EQ(platform::lineFd(), -1);
  vk::testing::tearDownDoor();
}

// The ways the link start-up ends the door itself.
TEST(StartLink, RefusedSpeedsEndThroughTheDebugLog) {
  for (int32_t speed : {600, 14400}) {
    TempDir dir;
    vk::testing::PtyPair pty;
    pty.linkAs("COM2");
    platform::pinClock(fixedTime());
    EXPECT_EXIT(
        {
          caller::resetDoorInfo();
          doorInfo.openSpeed = speed;
          doorInfo.serialPort = 2;
          doorInfo.doorTitle = "VORTEX KEEP ARENA!!!";
          startLink();
        },
        ::testing::ExitedWithCode(0), "");
    platform::pinClock(std::nullopt);
    EXPECT_EQ(readFile("DEBUG.MUL"),
              "Invalid Baudrate Error!  VORTEX KEEP ARENA!!! Date >12-31-1993 09:05:00\r\n");
    EXPECT_EQ(pty.receive(50), "");
  }
}

TEST(StartLink, PortThatCannotOpenEndsThroughTheDebugLog) {
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"file", "Error Opening Port! COM2 (not a serial device)  "},
      {"dangling", "Error Opening Port! COM2 (No such file or directory)  "},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (std::string(c.name) == "file") vk::testing::writeFile("COM2", "x");
    if (std::string(c.name) == "dangling") (void)!symlink("/nonexistent/tty", "COM2");
    EXPECT_EXIT(
        {
          caller::resetDoorInfo();
          doorInfo.openSpeed = 9600;
          doorInfo.serialPort = 2;
          doorInfo.doorTitle = "T";
          startLink();
        },
        ::testing::ExitedWithCode(0), "");
    std::string log = readFile("DEBUG.MUL");
    EXPECT_EQ(log.substr(0, log.find("T Date >")), c.message) << c.name;
  }
}

TEST(DebugLog, LineLayoutAndAppending) {
  TempDir dir;
  platform::pinClock(fixedTime());
  caller::resetDoorInfo();
  doorInfo.errorMessage = "CHAIN.TXT not found Error!";
  EXPECT_EQ(debugLogLine(), "CHAIN.TXT not found Error! Date >12-31-1993 09:05:00");
  EXPECT_EXIT(writeDebugLog(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile("DEBUG.MUL"), "CHAIN.TXT not found Error! Date >12-31-1993 09:05:00\r\n");

  doorInfo.errorMessage = "Error Writing Character to Com Port.  ";
  doorInfo.doorTitle = "VORTEX KEEP ARENA!!!";
  EXPECT_EXIT(writeDebugLog(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile("DEBUG.MUL"),
            "CHAIN.TXT not found Error! Date >12-31-1993 09:05:00\r\n"
            "Error Writing Character to Com Port.  VORTEX KEEP ARENA!!! Date >12-31-1993 "
            "09:05:00\r\n");
  platform::pinClock(std::nullopt);
  caller::resetDoorInfo();
}

TEST(DebugLog, FindsTheLogWhateverItsCase) {
  TempDir dir;
  vk::testing::writeFile("debug.mul", "earlier\r\n");
  caller::resetDoorInfo();
  doorInfo.errorMessage = "X";
  EXPECT_EXIT(writeDebugLog(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile("debug.mul").substr(0, 17), "earlier\r\nX Date >");
  EXPECT_FALSE(vk::testing::pathExists("DEBUG.MUL"));
  caller::resetDoorInfo();
}

// [SECTION] The door as its own process: the sysop's screen and the caller's line

struct DoorRun {
  TempDir dir;
  vk::testing::PtyPair line;
  vk::testing::PtyChild door;
  termios lineAtStart{};  // the line's settings as the door found them
  explicit DoorRun(const std::string& scenario, bool cookedLine = false,
                   const std::vector<std::string>& environment = {}) {
    line.linkAs("COM2");
    if (cookedLine) {
      termios t{};
      tcgetattr(line.lineSideFd(), &t);
      t.c_lflag |= ECHO | ICANON | ISIG;
      t.c_iflag |= ICRNL;
      tcsetattr(line.lineSideFd(), TCSANOW, &t);
    }
    tcgetattr(line.lineSideFd(), &lineAtStart);
    vk::testing::SpawnLimits limits;
    limits.environment = environment;
    door = vk::testing::spawnOnPty({VK_LINK_PROBE, scenario}, dir.path(), 25, 80, "", limits);
  }
  /// The door's last screen as the sysop's terminal keeps it after the exit.
  std::vector<std::vector<vk::testing::VtCell>> lastScreen() {
    vk::testing::VtScreen vt(25, 80);
    vt.feed(door.output);
    std::vector<std::vector<vk::testing::VtCell>> rows;
    for (int r = 1; r <= 25; ++r) rows.push_back(vt.lineFromStart(r));
    return rows;
  }
};

bool showsCarrierDropped(const std::vector<std::vector<vk::testing::VtCell>>& rows,
                         int* row = nullptr) {
  for (int r = 1; r <= 25; ++r) {
    std::string text = vk::testing::textOf(rows[static_cast<size_t>(r - 1)]);
    if (text == std::string(29, ' ') + "(**CARRIER DROPPED**)" + std::string(30, ' ')) {
      if (row) *row = r;
      return true;
    }
  }
  return false;
}

// What the probe's long text sends, whole.
std::string longText() {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "\x1b[0;1;33;40mline " + std::to_string(i) + " of the long text\r\n";
  return text;
}

// The caller's terminal holds the door with XOFF while the door still has most of the long text
// to send: once the line is full, the XOFF, and what was on its way read, nothing more comes.
// What the caller has received then.
std::string heldWithXoff(DoorRun& run) {
  if (!run.line.fullUp()) return {};
  run.line.send("\x13");  // XOFF
  return run.line.receive(200);
}

TEST(CarrierDrop, MidwayThroughALongText) {
  DoorRun run("longtext");
  std::string got = run.line.receiveExactly(30000, 5000);
  ASSERT_EQ(got.size(), 30000u);
  run.line.hangUp();
  EXPECT_EQ(run.door.wait(), 0);
  // What arrived is exactly the start of what the door meant to send.
  EXPECT_EQ(got, longText().substr(0, got.size()));
  auto last = run.lastScreen();
  int row = 0;
  ASSERT_TRUE(showsCarrierDropped(last, &row));
  EXPECT_EQ(last[static_cast<size_t>(row - 1)][29].fg, 9);  // light red (the terminal's bright red)
  EXPECT_FALSE(vk::testing::pathExists(run.dir.at("DEBUG.MUL")));
}

// The caller's terminal holds the door with XOFF, then hangs up: the send waiting for the line
// gives up, and that is a lost carrier (the message, no debug-log line), not a write error.
TEST(CarrierDrop, WhileASendWaitsForFlowControl) {
  DoorRun run("longtext");
  std::string got = heldWithXoff(run);
  ASSERT_FALSE(got.empty());
  ASSERT_LT(got.size(), longText().size() / 2);  // held, with most of it still to send
  EXPECT_EQ(got, longText().substr(0, got.size()));
  run.line.hangUp();
  EXPECT_EQ(run.door.wait(), 0);
  EXPECT_TRUE(showsCarrierDropped(run.lastScreen()));
  EXPECT_FALSE(vk::testing::pathExists(run.dir.at("DEBUG.MUL")));
}

TEST(CarrierDrop, WhileThePausePromptWaits) {
  DoorRun run("pause");
  std::string banner = "\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0";
  std::string expected = "\x1b[0m" + std::string(29, ' ') + banner;
  EXPECT_EQ(run.line.receiveExactly(expected.size(), 5000), expected);
  run.line.hangUp();
  EXPECT_EQ(run.door.wait(), 0);
  auto last = run.lastScreen();
  EXPECT_TRUE(showsCarrierDropped(last));
  EXPECT_EQ(vk::testing::textOf(last[0]).substr(29, 7), "\xE2\x96\x91\xE2\x96\x92\xE2");  // not erased
  EXPECT_FALSE(vk::testing::pathExists(run.dir.at("DEBUG.MUL")));
}

TEST(CarrierDrop, AKeyEndsThePauseAndTheDoorGoesOn) {
  DoorRun run("pause");
  run.line.receiveExactly(54, 5000);
  run.line.send("k");
  std::string erase;
  for (int i = 0; i < 50; ++i) erase += "\b \b";
  EXPECT_EQ(run.line.receiveExactly(erase.size() + 5, 5000), erase + "after");
  EXPECT_EQ(run.door.wait(), 0);
}

// A line whose device has modem-control lines (a pseudo-terminal given them by a preloaded
// shim): carrier detect going low ends the door as a lost carrier, while it waits for a key and
// while a send is held up by flow control, and so does the far end going with carrier detect
// still high. Never a write error in the debug log.
TEST(CarrierDrop, OnALineWithModemControlLines) {
  struct Case {
    const char* name;
    const char* scenario;
    bool holdWithXoff;
    bool lowerCarrier;  // else: the caller hangs up, carrier detect stays high
  } cases[] = {
      {"carrier detect low at the pause prompt", "pause", false, true},
      {"carrier detect low while a send is held", "longtext", true, true},
      {"the far end gone, carrier detect high", "pause", false, false},
  };
  for (const auto& c : cases) {
    TempDir carrierDir;
    std::string carrier = carrierDir.at("carrier");
    vk::testing::writeFile(carrier, "1");
    const char* asan = std::getenv("ASAN_OPTIONS");
    DoorRun run(c.scenario, false,
                {std::string(VK_PRELOAD) + VK_MODEM_SHIM, "VK_TEST_CARRIER_FILE=" + carrier,
                 std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"});
    ASSERT_GT(run.line.receiveExactly(54, 5000).size(), 50u) << c.name;
    if (c.holdWithXoff) {
      std::string got = heldWithXoff(run);
      ASSERT_FALSE(got.empty()) << c.name;
      ASSERT_LT(got.size(), longText().size() / 2) << c.name;  // held, with most of it to send
    }
    int status = -1;
    EXPECT_FALSE(run.door.endsWithin(300, status)) << c.name << ": ended with the carrier there";
    auto t0 = std::chrono::steady_clock::now();
    if (c.lowerCarrier) {
      vk::testing::writeFile(carrier, "0");
    } else {
      run.line.hangUp();
    }
    EXPECT_EQ(run.door.wait(5000), 0) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500)) << c.name;
    EXPECT_TRUE(showsCarrierDropped(run.lastScreen())) << c.name;
    EXPECT_FALSE(vk::testing::pathExists(run.dir.at("DEBUG.MUL")))
        << c.name << ": " << vk::testing::readFile(run.dir.at("DEBUG.MUL"));
  }
}

TEST(StopSignals, EndTheDoorAndRestoreTheLine) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    // The line as a BBS might leave it: cooked, with echo. The door takes it raw and must give
    // it back as it found it.
    DoorRun run("pause", /*cookedLine=*/true);
    const termios& before = run.lineAtStart;
    run.line.receiveExactly(54, 5000);
    termios during{};
    tcgetattr(run.line.lineSideFd(), &during);
    kill(run.door.pid, sig);
    EXPECT_EQ(run.door.wait(), 0) << sig;
    termios after{};
    tcgetattr(run.line.lineSideFd(), &after);
    EXPECT_NE(during.c_lflag, before.c_lflag) << sig;  // the door had the line raw
    EXPECT_EQ(after.c_lflag, before.c_lflag) << sig;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << sig;
    EXPECT_TRUE(run.door.modesRestored()) << sig;
    EXPECT_FALSE(showsCarrierDropped(run.lastScreen())) << sig;  // the caller is still there
  }
}

TEST(CreditBanner, ShownForTheSwitchOnly) {
  struct Case {
    const char* args;
    bool banner;
  } cases[] = {{"-tkw lib", true}, {"  node3 -TKW LIB now", true}, {"-TKWLIB", false}};
  for (const auto& c : cases) {
    TempDir dir;
    auto door = vk::testing::spawnOnPty({"/bin/sh", "-c", std::string(VK_DOOR_BINARY) + " " + c.args},
                                        dir.path(), 25, 80);
    EXPECT_EQ(door.wait(), 0) << c.args;
    vk::testing::VtScreen vt(25, 80);
    vt.feed(door.output);
    bool shown = vt.lineFromStartText(3).rfind(std::string(creditBanner()), 0) == 0;
    EXPECT_EQ(shown, c.banner) << c.args;
  }
}

}  // namespace
}  // namespace vk::link
