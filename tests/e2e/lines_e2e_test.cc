// The door binary on every kind of line today's BBS packages hand over: a socket handed down with
// a DOOR32.SYS, standard input and output on a pseudo-terminal or on the caller's TCP connection,
// and a connection the door makes to the BBS's bridge; beside the serial line they must behave as.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "support/door_harness.h"
#include "support/drop_files.h"

namespace {

using vk::testing::DoorNode;
using vk::testing::playToAWin;
using vk::testing::Drop;
using vk::testing::Via;
using Clock = std::chrono::steady_clock;

struct Kind {
  const char* name;  // as the messages say it
  const char* id;    // as the test's name says it
  Via via;
  Drop drop;
};

const Kind kKinds[] = {
    {"serial line", "SerialLine", Via::comPort, Drop::doorSys},
    {"DOOR32.SYS socket", "Door32Socket", Via::door32Socket, Drop::door32},
    {"--stdio pseudo-terminal", "StdioPty", Via::stdioPty, Drop::doorSys},
    {"--stdio TCP", "StdioTcp", Via::stdioTcp, Drop::doorSys},
    {"--connect", "Connect", Via::connect, Drop::chainTxt},
    {"--connect to a Unix-domain socket", "ConnectUnix", Via::connectUnix, Drop::doorSys},
};

void PrintTo(const Kind& k, std::ostream* out) { *out << k.name; }

const std::string kBanner = "\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0";

// What the door says first on a telnet line: WILL ECHO, WILL SUPPRESS-GO-AHEAD.
const std::string kAskCharacterMode = "\xFF\xFB\x01\xFF\xFB\x03";

// What the caller's terminal makes of the bytes: telnet's request for character mode is no
// text, telnet's doubled 255 is one, and the hit points' colours, drawn at random, are all one
// colour.
std::string asTheCallerSees(const std::string& received, bool telnet) {
  std::string s;
  size_t from = telnet && received.rfind(kAskCharacterMode, 0) == 0 ? kAskCharacterMode.size() : 0;
  for (size_t i = from; i < received.size(); ++i) {
    s += received[i];
    if (telnet && received[i] == '\xFF' && i + 1 < received.size() && received[i + 1] == '\xFF') ++i;
  }
  static const std::regex hitPointColour("(\x1b\\[22;[35]0H)\x1b\\[[0-9;]*m");
  return std::regex_replace(s, hitPointColour, "$1<colour>");
}

// What the caller sees of a whole game won on a line of kind `k` (empty when it went wrong).
std::string wholeGameOn(const Kind& k) {
  DoorNode node(k.drop, 10);
  node.via = k.via;
  node.start();
  if (!playToAWin(node)) {
    ADD_FAILURE() << k.name << ": the game did not end in a win";
    return {};
  }
  EXPECT_EQ(node.record(), vk::testing::sampleRecord(10, 4000)) << k.name;
  // A telnet line is asked into character mode once, first of all; no other line is.
  EXPECT_EQ(node.received.rfind(kAskCharacterMode, 0) == 0, vk::testing::telnetVia(k.via)) << k.name;
  EXPECT_EQ(node.received.find(kAskCharacterMode, 1), std::string::npos) << k.name;
  return asTheCallerSees(node.received, vk::testing::telnetVia(k.via));
}

// Each kind of line behaves as the serial line does.
class OnEveryLine : public ::testing::TestWithParam<Kind> {
 protected:
  const Kind& kind() const { return GetParam(); }
  /// A node of a caller at 38400 bit/s on this kind of line, not started yet.
  std::unique_ptr<DoorNode> node(bool enterDirectory = true) const {
    auto n = std::make_unique<DoorNode>(kind().drop, 10, 3000, enterDirectory);
    n->via = kind().via;
    return n;
  }
};

std::string kindId(const ::testing::TestParamInfo<Kind>& param) { return param.param.id; }

INSTANTIATE_TEST_SUITE_P(LinesEndToEnd, OnEveryLine, ::testing::ValuesIn(kKinds), kindId);

// A whole game gives the caller the bytes it gives on the serial line.
TEST_P(OnEveryLine, AWholeGameIsTheSameAsOnTheSerialLine) {
  std::string seen = wholeGameOn(kind());
  ASSERT_FALSE(seen.empty());
  // On the serial line itself, the game won and the record written are all there is to see.
  if (kind().via != Via::comPort) {
    std::string serial = wholeGameOn(kKinds[0]);
    ASSERT_FALSE(serial.empty());
    EXPECT_EQ(seen.size(), serial.size());
    EXPECT_TRUE(seen == serial) << "the bytes differ from the serial line's first at "
                                << std::mismatch(seen.begin(), seen.end(), serial.begin(), serial.end()).first - seen.begin();
  }
}

// The status line names the caller and the speed from the drop file, whatever the line.
TEST(LinesEndToEnd, TheStatusLineShowsTheDropFilesCaller) {
  DoorNode node(Drop::door32, 10);
  node.via = Via::door32Socket;
  node.start();
  ASSERT_TRUE(node.waitFor(kBanner));
  node.door.pump(100);
  EXPECT_EQ(node.sysopScreen()->rowText(25).rfind("Nightjar \xE2\x94\x82 38400 Baud \xE2\x94\x82 45 Min.", 0), 0u)
      << node.sysopScreen()->rowText(25);
  node.line.hangUp();
  EXPECT_EQ(node.door.wait(3000), 0);
}

struct HangUp {
  bool reached = false;
  int status = -2;
  double millis = 0;
  bool recordUntouched = false;
};

HangUp hangUpAt(DoorNode& node, unsigned seed) {
  std::mt19937 random(seed);
  HangUp h;
  // Standard input and output on a pseudo-terminal: every other run it is the door's
  // controlling terminal too, whose hang-up also signals the door.
  node.start(node.via == Via::stdioPty && seed % 2 == 1);
  switch (random() % 3) {
    case 0: {  // somewhere in the first screen, after one of its rows
      const int rows[] = {1, 3, 4, 5, 7, 8, 9, 11, 13, 14, 15, 17, 18, 19, 20};
      h.reached = node.waitFor("\x1b[" + std::to_string(rows[random() % 15]) + ";");
      break;
    }
    case 1:
      h.reached = node.waitFor(kBanner);
      break;
    default: {
      h.reached = node.enterArena();
      int passes = static_cast<int>(random() % 20);
      for (int i = 0; i < passes && h.reached; ++i) h.reached = node.pass("4a68"[random() % 4]);
      break;
    }
  }
  auto t0 = Clock::now();
  node.line.hangUp();
  h.status = node.door.wait(3000);
  h.millis = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  h.recordUntouched = node.record() == node.recordBefore;
  return h;
}

TEST_P(OnEveryLine, HangUpsAtRandomMoments) {
  double worst = 0;
  for (unsigned i = 0; i < 12; ++i) {
    HangUp h = hangUpAt(*node(/*enterDirectory=*/false), 100 + i);
    EXPECT_TRUE(h.reached) << "run " << i;
    EXPECT_EQ(h.status, 0) << "run " << i;
    EXPECT_TRUE(h.recordUntouched) << "run " << i;
    worst = std::max(worst, h.millis);
  }
  EXPECT_LT(worst, 500);  // the end comes in milliseconds; the bound allows a busy machine
  std::printf("%s: hang-up to exit at most %.1f ms over 12 runs\n", kind().name, worst);
}

// Telnet commands among the caller's keys are no keys: the pause prompt waits on through them,
// and IAC IAC is the byte 255, which is a key. Without telnet a lone 255 is the key.
TEST_P(OnEveryLine, TelnetCommandsAreNoKeys) {
  auto n = node();
  n->start();
  ASSERT_TRUE(n->waitFor(kBanner));
  bool telnet = vk::testing::telnetVia(kind().via);
  if (telnet) {
    n->line.send(std::string("\xFF\xFB\x01\xFF\xFD\x03\xFF\xFA\x18\x00xterm\xFF\xF0\xFF\xF1", 17));
    EXPECT_FALSE(n->waitFor("\b \b", 300)) << "a command ended the prompt";
  }
  n->line.send(telnet ? "\xFF\xFF" : "\xFF");
  EXPECT_TRUE(n->waitFor("\b \b", 2000)) << "the key did not end the prompt";
  n->line.hangUp();
  EXPECT_EQ(n->door.wait(3000), 0);
}

// A screen of every byte value but the ones its format gives a meaning (comma, CR, LF, byte 26):
// the caller gets each byte once, 255 doubled where the line is telnet.
TEST_P(OnEveryLine, EveryByteValueReachesTheCaller) {
  std::string art;
  for (int b = 1; b < 256; ++b) {
    if (b != ',' && b != '\r' && b != '\n' && b != 26 && b != '"') art += static_cast<char>(b);
  }
  auto n = node();
  vk::testing::writeFile(n->dir.at("vkarena1.ans"), art + "\r\n");
  n->start();
  ASSERT_TRUE(n->waitFor(kBanner));
  std::string expected = art;
  if (vk::testing::telnetVia(kind().via)) expected.replace(expected.size() - 1, 1, "\xFF\xFF");
  EXPECT_NE(n->received.find(expected), std::string::npos);
  n->line.hangUp();
  EXPECT_EQ(n->door.wait(3000), 0);
}

// With --blank-255 a relay that takes 255 for telnet's IAC gets none: each goes out as the blank
// code page 437 shows for it, the letters around it all there; the sysop's screen keeps it.
TEST_P(OnEveryLine, TheByte255GoesOutAsABlank) {
  auto n = node();
  vk::testing::writeFile(n->dir.at("vkarena1.ans"), "IAC \xFF" "A\xFF\xFF" "B\xFF" "C\xFF" "END\r\n");
  n->arguments = {"--blank-255"};
  n->start();
  ASSERT_TRUE(n->waitFor(kBanner));
  bool telnet = vk::testing::telnetVia(kind().via);
  std::string got = n->received.substr(telnet && n->received.rfind(kAskCharacterMode, 0) == 0 ? kAskCharacterMode.size() : 0);
  EXPECT_NE(got.find("IAC  A  B C END"), std::string::npos) << got;
  EXPECT_EQ(got.find('\xFF'), std::string::npos);
  // The sysop's screen as the door drew it (where the caller is not on standard output):
  // no-break spaces, code page 437's 255.
  bool sysopScreen = kind().via != Via::stdioPty && kind().via != Via::stdioTcp;
  if (sysopScreen) {
    EXPECT_EQ(n->sysopScreen()->rowText(1).rfind("IAC \xC2\xA0" "A\xC2\xA0\xC2\xA0" "B", 0), 0u) << n->sysopScreen()->rowText(1);
  }
  n->line.hangUp();
  EXPECT_EQ(n->door.wait(3000), 0);
}

// A caller who sends nothing leaves the door waiting, for as long as it takes; one who never
// reads still ends the door by going, even while it is stuck sending a screen of 4 MB.
TEST_P(OnEveryLine, SilentAndDeafCallers) {
  {
    auto silent = node();
    silent->start();
    ASSERT_TRUE(silent->waitFor(kBanner));
    int status = -1;
    EXPECT_FALSE(silent->door.endsWithin(800, status)) << "ended by itself";
    silent->line.hangUp();
    EXPECT_EQ(silent->door.wait(3000), 0);
  }
  auto deaf = node();
  std::string big;
  while (big.size() < (4u << 20)) big += "\x1b[5;1H\x1b[0;1;31m" + std::string(70, '\xB1') + "\r\n";
  vk::testing::writeFile(deaf->dir.at("vkarena1.ans"), big);
  deaf->start();
  ASSERT_TRUE(deaf->line.fullUp());  // the door filled the line and waits on it
  int status = -1;
  ASSERT_FALSE(deaf->door.endsWithin(100, status));
  auto t0 = Clock::now();
  deaf->line.hangUp();
  EXPECT_EQ(deaf->door.wait(3000), 0);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  EXPECT_LT(ms, 500);
  EXPECT_EQ(deaf->record(), deaf->recordBefore);
}

// The BBS keeps its own copy of the caller's socket: after the door, it talks on with the caller.
// And standard input on a terminal is raw for the visit, as it was afterwards.
TEST(LinesEndToEnd, TheLineIsLeftAsTheBbsGaveIt) {
  {
    DoorNode node(Drop::door32, 10);
    node.via = Via::door32Socket;
    node.start();
    ASSERT_TRUE(node.enterArena());
    node.press("q");
    EXPECT_EQ(node.door.wait(3000), 0);
    node.line.receive(100);  // the door's last drawing
    ASSERT_EQ(send(node.bbsCopy, "menu", 4, MSG_NOSIGNAL), 4);
    EXPECT_EQ(node.line.receive(200), "menu");
    node.line.send("k");
    char b = 0;
    EXPECT_EQ(recv(node.bbsCopy, &b, 1, 0), 1);
    EXPECT_EQ(b, 'k');
  }
  DoorNode node(Drop::doorSys, 10);
  node.via = Via::stdioPty;
  termios before{};
  tcgetattr(node.line.lineSideFd(), &before);
  before.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  before.c_oflag |= OPOST | ONLCR;
  before.c_iflag |= ICRNL;
  tcsetattr(node.line.lineSideFd(), TCSANOW, &before);
  node.start();
  ASSERT_TRUE(node.waitFor(kBanner));
  termios during{};
  tcgetattr(node.line.lineSideFd(), &during);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);
  EXPECT_EQ(during.c_iflag & ICRNL, 0u);
  EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  node.line.send("\x03");  // Ctrl-C from the caller is a key, no signal
  EXPECT_TRUE(node.waitFor("\b \b", 2000));
  ASSERT_TRUE(node.waitFor("\x1b[17;61H"));
  node.press("q");
  EXPECT_EQ(node.door.wait(3000), 0);
  termios after{};
  tcgetattr(node.line.lineSideFd(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// With standard output as the line, nothing meant for the sysop reaches it: not the local
// screen, not a failure's reason, not a word on standard error when that is the line as well.
TEST(LinesEndToEnd, NothingForTheSysopOnAStandardOutputLine) {
  struct Case {
    const char* missing;
    std::string heard;  // all the caller receives
    std::string log;    // how the debug log's line begins
  } cases[] = {
      // The caller hears that the call ends, and nothing of why.
      {"node3.def", "\r\nThe arena is closed just now; the sysop has been told.\r\n",
       "node3.def not found  VORTEX KEEP ARENA!!! Date >"},
      // Before the drop file is read the door knows the line from its options alone.
      {"DOOR.SYS", "", "DOOR.SYS not found Error! Date >"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    DoorNode node(Drop::doorSys, 10);
    node.via = Via::stdioPty;
    unlink(node.dir.at(c.missing).c_str());
    vk::testing::SpawnLimits limits;
    limits.term = "dumb";
    int lineSide = ::open(node.line.linePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    limits.descriptors.push_back({lineSide, 2});
    node.start(false, limits);
    close(lineSide);
    EXPECT_EQ(node.door.wait(3000), 0);
    node.received += node.line.receive(100);
    // Not even the sysop's line on standard error, which is the caller's line here.
    EXPECT_EQ(node.received, c.heard);
    EXPECT_EQ(node.door.output, "");
    std::string log = vk::testing::readFile(node.dir.at("DEBUG.MUL"));
    EXPECT_EQ(log.rfind(c.log, 0), 0u) << log;
  }
}

// A DOOR32.SYS whose handle is not what its comm type says, or a bridge that is not listening:
// refused with what it is, in the debug log and on standard error, status 0. Standard input
// carries no caller here (else the door takes the caller to be there).
TEST(LinesEndToEnd, ALineThatCannotBeOpenedIsNamed) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string commType, door32Handle;
    std::function<int()> handOver;  // a descriptor the BBS hands down as 5, or -1
    std::string logged;
  } cases[] = {
      {"a closed handle", {"DOOR32.SYS"}, "2", "987", nullptr, "Error Opening Port! descriptor 987 (not an open descriptor)  "},
      // The door's own by the time it looks (its wake pipe): not the BBS's.
      {"a handle the BBS never handed down", {"DOOR32.SYS"}, "2", "3", nullptr,
       "Error Opening Port! descriptor 3 (not handed down by the BBS)  "},
      {"handle -1 without --stdio", {"DOOR32.SYS"}, "2", "-1", nullptr, "Error Opening Port! descriptor -1 (not an open descriptor)  "},
      {"no bridge", {"--connect", "127.0.0.1:1", "DOOR32.SYS"}, "2", "5", nullptr, "Error Opening Port! 127.0.0.1:1 (Connection refused)  "},
      {"a handle that is no number", {"DOOR32.SYS"}, "2", "five", nullptr, "Error Opening Port! descriptor \"five\" (not a number)  "},
      {"a listening socket", {"DOOR32.SYS"}, "2", "5",
       [] {
         int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_in a{};
         a.sin_family = AF_INET;
         a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
         bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
         listen(s, 1);
         return s;
       },
       "Error Opening Port! descriptor 5 (a listening socket)  "},
      {"a datagram socket", {"DOOR32.SYS"}, "2", "5", [] { return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); },
       "Error Opening Port! descriptor 5 (a datagram socket)  "},
      {"a pipe", {"DOOR32.SYS"}, "2", "5",
       [] {
         int p[2];
         (void)!pipe2(p, O_CLOEXEC);
         return p[0];
       },
       "Error Opening Port! descriptor 5 (a pipe)  "},
      {"the BBS's log", {"DOOR32.SYS"}, "2", "5",
       [] { return ::open("bbs.log", O_RDWR | O_CREAT | O_CLOEXEC, 0644); },
       "Error Opening Port! descriptor 5 (a plain file)  "},
      {"/dev/null as a serial device", {"DOOR32.SYS"}, "1", "5", [] { return ::open("/dev/null", O_RDWR | O_CLOEXEC); },
       "Error Opening Port! descriptor 5 (a device that is no terminal)  "},
  };
  for (const auto& c : cases) {
    DoorNode node(Drop::local, 10);
    auto lines = vk::testing::door32Lines();
    lines[0] = c.commType;
    lines[1] = c.door32Handle;
    vk::testing::writeFile(node.dir.at("DOOR32.SYS"), vk::testing::joinLines(lines));
    node.arguments = c.args;
    vk::testing::SpawnLimits limits;
    int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    limits.descriptors.push_back({none, 0});
    int handed = c.handOver ? c.handOver() : -1;
    if (handed >= 0) limits.descriptors.push_back({handed, 5});
    node.start(false, limits);
    close(none);
    if (handed >= 0) close(handed);
    EXPECT_EQ(node.door.wait(3000), 0) << c.name;
    std::string log = vk::testing::readFile(node.dir.at("DEBUG.MUL"));
    EXPECT_EQ(log.rfind(c.logged + "VORTEX KEEP ARENA!!! Date >", 0), 0u) << c.name << ": " << log;
    std::string reason = c.logged.substr(std::string("Error Opening Port! ").size());
    reason.resize(reason.size() - 2);
    EXPECT_NE(node.sysopLastWord().find("vkarena: the line cannot be opened: " + reason), std::string::npos)
        << c.name << ": " << node.sysopLastWord();
    EXPECT_EQ(vk::testing::readFile(node.dir.at("bbs.log")), "") << c.name;  // nothing written into it
  }
}

// Where the door is telnet's far end (the caller's TCP connection on standard input and output,
// as a bridge of the sysop's gives it), SyncTERM's requests get their answers; on a socket a BBS
// handed down, the BBS has negotiated, and the door answers nothing.
TEST(LinesEndToEnd, TelnetIsAnsweredWhereTheDoorNegotiates) {
  using namespace std::string_literals;  // the option BINARY is a byte 0
  const std::string asks = "\xFF\xFD\x01" "\xFF\xFB\x00" "\xFF\xFD\x00" "\xFF\xFB\x03" "\xFF\xFD\x03" "\xFF\xFD\x06"s;
  const std::string answers = "\xFF\xFD\x00" "\xFF\xFB\x00" "\xFF\xFD\x03" "\xFF\xFC\x06"s;
  for (Via via : {Via::stdioTcp, Via::door32Socket}) {
    bool answered = via == Via::stdioTcp;
    SCOPED_TRACE(answered ? "--stdio TCP" : "DOOR32.SYS socket");
    DoorNode node(via == Via::door32Socket ? Drop::door32 : Drop::doorSys, 10);
    node.via = via;
    node.start();
    ASSERT_TRUE(node.waitFor(kBanner));
    node.press(asks);
    EXPECT_EQ(node.waitFor(answers, answered ? 3000 : 300), answered);
    EXPECT_EQ(node.received.find("\xFF\xFE"), std::string::npos);  // nothing agreed is refused
    node.press(" ");  // and the game goes on: the next screen comes
    EXPECT_TRUE(node.waitFor("\x1b["));
    node.line.hangUp();
    EXPECT_EQ(node.door.wait(3000), 0);
  }
}

// With --charset auto the door asks the caller's terminal before the first screen, and the
// terminal's own answer (a terminal emulator's, here) decides: one column for the probe's é,
// UTF-8; two, code page 437, also behind a relay that converts code page 437 to UTF-8 itself;
// no answer, code page 437 after half a second. The probe's line is blanked again, and the
// answer is no key: the door waits at the pause prompt until a key comes.
TEST(LinesEndToEnd, TheCallersCharacterSetFoundByItself) {
  enum class Terminal { utf8, cp437, behindAConvertingRelay, silent, late };
  struct Case {
    const char* name;
    Terminal terminal;
    bool utf8;
  } cases[] = {{"a UTF-8 terminal", Terminal::utf8, true},
               {"a code page 437 terminal", Terminal::cp437, false},
               {"a UTF-8 terminal behind a converting relay", Terminal::behindAConvertingRelay, false},
               {"a terminal that never answers", Terminal::silent, false},
               // Too late to count, and no key when it comes.
               {"a UTF-8 terminal that answers after a second", Terminal::late, false}};
  const std::string probe = "\r\xC3\xA9\x1b[6n";
  const std::string utf8Banner = "\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88 Press A Key";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorNode node(Drop::doorSys, 10);
    node.via = Via::stdioPty;
    node.arguments = {"--charset", "auto"};
    node.start();
    ASSERT_TRUE(node.waitFor(probe));
    auto asked = Clock::now();
    if (c.terminal != Terminal::silent && c.terminal != Terminal::late) {
      vk::testing::VtScreen vt(25, 80);
      if (c.terminal == Terminal::utf8) vt.feed(probe);
      if (c.terminal == Terminal::cp437) vt.feedCp437(probe);
      if (c.terminal == Terminal::behindAConvertingRelay) {
        std::string converted;
        for (char b : probe) vk::common::appendCp437AsUtf8(static_cast<uint8_t>(b), converted);
        vt.feed(converted);
      }
      node.press("\x1b[" + std::to_string(vt.cursorRow()) + ";" + std::to_string(vt.cursorColumn()) + "R");
    }
    ASSERT_TRUE(node.waitFor("\r\x1b[K"));  // the probe's line blanked
    EXPECT_TRUE(node.waitFor(c.utf8 ? utf8Banner : std::string(kBanner)));
    if (c.terminal == Terminal::late) node.press("\x1b[1;2R");
    if (c.terminal == Terminal::silent || c.terminal == Terminal::late) {
      EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(400));  // it waited for an answer
    }
    EXPECT_EQ(node.line.receive(300), "");  // the answer was no key: the pause prompt waits
    node.line.hangUp();
    EXPECT_EQ(node.door.wait(3000), 0);
  }
}

// WWIV on Linux writes DOOR32.SYS with comm type 0 and hands the caller's socket down all the
// same: with no terminal to play at (no keyboard on standard input) the caller plays on that
// socket, telnet and all, and the log says so; at a terminal it stays a local game, and the
// socket gets nothing.
TEST(LinesEndToEnd, CommTypeZeroWithTheCallersSocket) {
  for (bool atATerminal : {false, true}) {
    SCOPED_TRACE(atATerminal ? "at a terminal" : "no terminal");
    DoorNode node(Drop::door32, 10);
    node.via = Via::door32Socket;
    auto lines = vk::testing::door32Lines();
    lines[0] = "0";
    vk::testing::writeFile(node.dir.at("DOOR32.SYS"), vk::testing::joinLines(lines));
    vk::testing::SpawnLimits limits;
    int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (!atATerminal) limits.descriptors.push_back({none, 0});
    node.start(false, limits);
    close(none);
    if (atATerminal) {
      EXPECT_TRUE(node.door.pumpUntil([](const std::string& o) { return o.find("Press") != std::string::npos; }));  // the first screen, locally
      EXPECT_EQ(node.line.receive(300), "");
      continue;  // the harness ends the local game
    }
    ASSERT_TRUE(node.enterArena());
    EXPECT_EQ(node.received.rfind(kAskCharacterMode, 0), 0u);  // telnet, as on comm type 2
    ASSERT_TRUE(node.pass('4'));
    node.line.hangUp();
    EXPECT_EQ(node.door.wait(3000), 0);
    std::string log = vk::testing::readFile(node.dir.at("DEBUG.MUL"));
    EXPECT_EQ(log.rfind("DOOR32.SYS says comm type 0 (local), and there is no terminal to play at; handle 5 is a "
                        "connected socket the BBS handed down: the caller is on it, as for comm type 2  VORTEX",
                        0),
              0u)
        << log;
  }
}

// A BBS that names a socket in DOOR32.SYS but runs the door on a terminal as its standard input
// and output: the caller is there, the sysop's screen stays off it, and the log says so.
TEST(LinesEndToEnd, ARefusedHandleWithTheCallerOnStandardStreams) {
  DoorNode node(Drop::door32, 10);
  node.via = Via::stdioPty;
  node.arguments = {};
  auto lines = vk::testing::door32Lines();
  lines[1] = "7";
  vk::testing::writeFile(node.dir.at("DOOR32.SYS"), vk::testing::joinLines(lines));
  node.stdioOption = false;  // the door finds its way by itself
  node.start();
  ASSERT_TRUE(playToAWin(node));
  EXPECT_EQ(node.record(), vk::testing::sampleRecord(10, 4000));
  std::string log = vk::testing::readFile(node.dir.at("DEBUG.MUL"));
  EXPECT_EQ(log.rfind("DOOR32.SYS handle 7 is no socket (not an open descriptor); the caller is on standard input "
                      "and output  VORTEX KEEP ARENA!!! Date >", 0),
            0u)
      << log;
  EXPECT_EQ(node.door.output.find("VORTEX"), std::string::npos);  // nothing of the sysop's screen
}

// A BBS package's pseudo-terminal for the sysop that nobody reads never holds the game up, and
// once it takes output again it gets the latest screen.
TEST(LinesEndToEnd, AnUnreadSysopScreenNeverHoldsTheGameUp) {
  DoorNode node(Drop::doorSys, 10);
  node.readSysopScreen = false;
  // A first screen that keeps changing the local screen: far more to draw than a terminal holds.
  std::string busy;
  for (int i = 0; i < 3000; ++i) {
    busy += "\x1b[" + std::to_string(1 + i % 20) + ";1H\x1b[0;" + std::to_string(31 + i % 7) + "m" +
            std::string(70, static_cast<char>(0xB0 + i % 3)) + "\r\n";
  }
  vk::testing::writeFile(node.dir.at("vkarena1.ans"), busy);
  node.start();
  ASSERT_TRUE(node.enterArena());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(node.pass('4'));
  // The sysop's terminal takes output again while the door waits for the caller's next key.
  node.readSysopScreen = true;
  auto latest = [](const std::string& out) {
    vk::testing::VtScreen vt(25, 80);
    vt.feed(out);
    return vt.rowText(25).rfind("Vera Castellan", 0) == 0 &&
           vt.rowText(17).find("\xE2\x98\xBB-----") != std::string::npos &&  // five steps on
           vt.rowText(23).find("Q flee") != std::string::npos;
  };
  EXPECT_TRUE(node.door.pumpUntil(latest, 3000));
  bool on = true;
  for (int i = 0; i < 12 && on; ++i) on = node.pass('4');
  for (int i = 0; i < 150 && on; ++i) on = node.pass('a');
  ASSERT_TRUE(node.waitFor("1000 points of glory"));
  EXPECT_EQ(node.finish(), 0);
  EXPECT_EQ(node.record(), vk::testing::sampleRecord(10, 4000));
}

// Such a package sends SIGHUP once the connection has closed, after a normal end as well: the
// record is whole by then, and the status is 0.
TEST(LinesEndToEnd, AHangUpSignalAfterTheEndFindsTheRecordWritten) {
  DoorNode node(Drop::door32, 10);
  node.via = Via::stdioTcp;
  node.start();
  ASSERT_TRUE(node.enterArena());
  bool on = true;
  for (int i = 0; i < 12 && on; ++i) on = node.pass('4');
  for (int i = 0; i < 150 && on; ++i) on = node.pass('a');
  ASSERT_TRUE(node.waitFor("1000 points of glory"));
  ASSERT_TRUE(node.waitFor(kBanner));
  node.press(" ");
  // The door lets go of the line at its very end: the moment the caller sees that, the hang-up.
  for (int i = 0; i < 300; ++i) {
    char b;
    ssize_t n = recv(node.line.callerFd(), &b, 1, MSG_DONTWAIT);
    if (n == 0) break;
    usleep(1000);
  }
  kill(node.door.pid, SIGHUP);
  EXPECT_EQ(node.door.wait(3000), 0);
  EXPECT_EQ(node.record(), vk::testing::sampleRecord(10, 4000));
}

// A line that is the door's own terminal: a handle on it is served as the caller's (the sysop's
// screen stays off), a COMn link to it is refused with the reason; either way a stop acts at
// once and nothing waits for a key.
TEST(LinesEndToEnd, TheDoorsOwnTerminalAsTheLine) {
  {
    DoorNode node(Drop::door32, 10);
    auto lines = vk::testing::door32Lines();
    lines[0] = "1";
    lines[1] = "0";
    vk::testing::writeFile(node.dir.at("DOOR32.SYS"), vk::testing::joinLines(lines));
    node.start();
    ASSERT_TRUE(node.door.pumpUntil([](const std::string& o) { return o.find("Press A Key") != std::string::npos; }));
    EXPECT_EQ(node.door.output.find("VORTEX KEEP ARENA"), std::string::npos);  // no status line: headless
    kill(node.door.pid, SIGTERM);
    int status = -1;
    EXPECT_TRUE(node.door.endsWithin(500, status));
    EXPECT_EQ(status, 0);
  }
  {
    DoorNode node(Drop::doorSys, 10);  // COM2 links to the terminal the door runs in
    node.via = Via::stdioPty;
    node.stdioOption = false;
    node.start();
    int status = -1;
    EXPECT_TRUE(node.door.endsWithin(3000, status));
    EXPECT_EQ(status, 0);
    std::string log = vk::testing::readFile(node.dir.at("DEBUG.MUL"));
    EXPECT_EQ(log.rfind("Error Opening Port! COM2 (the terminal the door runs in, not a line to a caller)  ", 0), 0u)
        << log;
  }
}

}  // namespace
