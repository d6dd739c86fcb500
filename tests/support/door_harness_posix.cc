#include "support/door_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "support/drop_files.h"

namespace vk::testing {

namespace {
const char* const kScreens[] = {"vkarena1.ans", "vkarena2.ans", "ulose.ans", "uwon.ans"};
const std::string kBanner = "\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0";
}  // namespace

bool telnetVia(Via via) { return via == Via::door32Socket || via == Via::stdioTcp; }

namespace {

// A listening TCP socket on the loopback address; its port in `port`.
int listenOnLoopback(int& port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 1) != 0) {
    throw std::runtime_error("listen");
  }
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return s;
}

// A listening Unix-domain socket at `path`.
int listenAt(const std::string& path) {
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 1) != 0) {
    throw std::runtime_error("listen at " + path);
  }
  return s;
}

int acceptWithin(int listener, int millis) {
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, millis) <= 0) throw std::runtime_error("nobody connected");
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

}  // namespace

std::string sampleRecord(int hitPoints, long reward) {
  std::string s = "Nightjar\r\n 125400 \r\nSellsword of Dunmarrow\r\n 7 \r\n 14 \r\n";
  s += (hitPoints < 0 ? "" : " ") + std::to_string(hitPoints) + " \r\n 12 \r\n 9 \r\n 5400 \r\n";
  s += (reward < 0 ? "" : " ") + std::to_string(reward) + " \r\n";
  s += " 18250 \r\n 3 \r\n 2 \r\n 1 \r\n 0 \r\nVoss, Aldric\r\n 5 \r\nLongsword\r\n 8 \r\n"
       "Chainmail\r\n\r\nNorth Tower\r\n-2 \r\n 99 \r\nBorn under the red moon\r\n";
  return s;
}

DoorNode::DoorNode(Drop k, int hitPoints, long reward) : DoorNode(k, hitPoints, reward, true) {}

DoorNode::DoorNode(Drop k, int hitPoints, long reward, bool enterDirectory)
    : dir(enterDirectory), kind(k) {
  for (const char* name : kScreens) {
    writeFile(dir.at(name), readFile(std::string(VK_SCREENS_DIR) + "/" + name));
  }
  writeFile(dir.at("node.dat"), "node3.def\r\n");
  recordBefore = sampleRecord(hitPoints, reward);
  writeFile(dir.at("node3.def"), recordBefore);
  line.linkAs(dir.at("COM2"));
  switch (kind) {
    case Drop::doorSys: writeFile(dir.at("DOOR.SYS"), joinLines(doorSysLines())); break;
    case Drop::chainTxt: writeFile(dir.at("CHAIN.TXT"), joinLines(chainTxtLines())); break;
    case Drop::dorinfo: writeFile(dir.at("DORINFO1.DEF"), joinLines(dorinfoLines())); break;
    case Drop::door32: writeFile(dir.at("DOOR32.SYS"), joinLines(door32Lines())); break;
    case Drop::local: break;
  }
}

DoorNode::~DoorNode() {
  if (bbsCopy >= 0) close(bbsCopy);
}

void DoorNode::start(bool lineIsControllingTty, const SpawnLimits& given) {
  const char* arg = kind == Drop::doorSys    ? "DOOR.SYS"
                    : kind == Drop::chainTxt ? "CHAIN.TXT"
                    : kind == Drop::dorinfo  ? "DORINFO1.DEF"
                    : kind == Drop::door32   ? "DOOR32.SYS"
                                             : "";
  SpawnLimits limits = given;
  std::vector<std::string> argv{VK_DOOR_BINARY};
  int childsEnd = -1, listener = -1;
  switch (via) {
    case Via::comPort:
      break;
    case Via::door32Socket: {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("socketpair");
      bbsCopy = pair[0];
      limits.descriptors.push_back({pair[0], 5});
      line.takeCallerSocket(pair[1]);
      break;
    }
    case Via::stdioPty:
      childsEnd = ::open(line.linePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      limits.descriptors.push_back({childsEnd, 0});
      limits.descriptors.push_back({childsEnd, 1});
      if (stdioOption) argv.push_back("--stdio");
      break;
    case Via::stdioTcp: {
      int port = 0;
      int l = listenOnLoopback(port);
      int caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(static_cast<uint16_t>(port));
      if (connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("connect");
      int one = 1;
      setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      childsEnd = acceptWithin(l, 1000);
      close(l);
      limits.descriptors.push_back({childsEnd, 0});
      limits.descriptors.push_back({childsEnd, 1});
      argv.push_back("--stdio");
      line.takeCallerSocket(caller);
      break;
    }
    case Via::connect: {
      int port = 0;
      listener = listenOnLoopback(port);
      argv.push_back("--connect");
      argv.push_back("127.0.0.1:" + std::to_string(port));
      break;
    }
    case Via::connectUnix: {
      std::string path = dir.at("bbs.sock");
      listener = listenAt(path);
      argv.push_back("--connect");
      argv.push_back(path);
      break;
    }
  }
  if (!dropFileArgument.empty()) {
    argv.push_back(dropFileArgument);
  } else if (*arg) {
    argv.push_back(arg);
  }
  for (const auto& a : arguments) argv.push_back(a);
  door = spawnOnPty(argv, startedIn.empty() ? dir.path() : startedIn, 25, 80,
                    lineIsControllingTty ? line.linePath() : "", limits);
  if (childsEnd >= 0) close(childsEnd);  // the door has its own now
  if (listener >= 0) {
    int bridge = acceptWithin(listener, 5000);
    int one = 1;
    if (via == Via::connect) setsockopt(bridge, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    close(listener);
    line.takeCallerSocket(bridge);
  }
}

void DoorNode::pump(int millis) {
  if (kind != Drop::local) received += line.receive(millis, 1 << 16);
  if (readSysopScreen) door.pump(kind == Drop::local ? millis : 0);
}

VtScreen& DoorNode::liveScreen() {
  if (!live_) live_ = std::make_unique<VtScreen>(25, 80);
  if (fed_ < door.output.size()) {
    live_->feed(std::string_view(door.output).substr(fed_));
    fed_ = door.output.size();
  }
  return *live_;
}

bool DoorNode::screenShows(const std::string& text) {
  VtScreen& vt = liveScreen();
  for (int r = 1; r <= 25; ++r) {
    if (vt.rowText(r).find(text) != std::string::npos) return true;
  }
  return false;
}

void DoorNode::settle(int millis) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (std::chrono::steady_clock::now() < end) {
    if (door.pump(40).empty()) return;
  }
}

bool DoorNode::waitFor(const std::string& text, int millis) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  if (kind == Drop::local) {
    while (!screenShows(text)) {
      if (std::chrono::steady_clock::now() > end) return false;
      pump(10);
    }
    return true;
  }
  for (;;) {
    size_t at = received.find(text, mark_);
    if (at != std::string::npos) {
      mark_ = at + text.size();
      return true;
    }
    if (std::chrono::steady_clock::now() > end) return false;
    pump(10);
  }
}

void DoorNode::press(const std::string& keys) {
  int fd = kind == Drop::local ? door.terminalFd : line.callerFd();
  ssize_t n = write(fd, keys.data(), keys.size());
  (void)n;
}

std::unique_ptr<VtScreen> DoorNode::callerScreen() const {
  auto vt = std::make_unique<VtScreen>(25, 80);
  vt->feedCp437(received);
  return vt;
}

std::unique_ptr<VtScreen> DoorNode::sysopScreen() const {
  auto vt = std::make_unique<VtScreen>(25, 80);
  vt->feed(door.output);
  return vt;
}

namespace {

// The door's line on standard error below its last screen, as many rows as it took: the text
// and the rows; none when the rows above the cursor hold none.
std::pair<std::string, int> lastWordOf(const VtScreen& vt) {
  for (int rows = 1; rows <= 4; ++rows) {
    std::string first = vt.lineAboveCursorText(rows);
    if (first.rfind("vkarena: ", 0) != 0) continue;
    std::string word;
    for (int k = rows; k >= 1; --k) word += vt.lineAboveCursorText(k);
    return {word.substr(0, word.find_last_not_of(' ') + 1), rows};
  }
  return {"", 0};
}

}  // namespace

std::string DoorNode::sysopLastWord() const { return lastWordOf(*sysopScreen()).first; }

std::string DoorNode::finalSysopRow(int row) const {
  auto vt = sysopScreen();
  return vt->lineFromStartText(row);
}

bool DoorNode::enterArena() {
  if (kind == Drop::local) {
    if (!waitFor("Press A Key")) return false;
    press(" ");
    // The caller's figure is drawn once the display is over and the fight waits for a key:
    // a key sent before that would be taken by the display.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (liveScreen().cell(17, 61).glyph != U'\u263B' || !screenShows("Your life")) {
      if (std::chrono::steady_clock::now() > end) return false;
      pump(10);
    }
    settle();
    return true;
  }
  if (!waitFor(kBanner)) return false;
  press(" ");
  return waitFor("\x1b[0;37m flee") && waitFor("\x1b[17;61H");
}

bool DoorNode::pass(char key) { return pass(std::string(1, key)); }

bool DoorNode::pass(const std::string& key) {
  if (kind == Drop::local) {
    // Locally the door draws what changed when it waits for the next key: wait until it has
    // answered and gone quiet. A pass that changed nothing on the screen draws nothing, so the
    // first wait is short.
    size_t before = door.output.size();
    press(key);
    auto shortEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    while (door.output.size() == before && std::chrono::steady_clock::now() < shortEnd) pump(5);
    settle();
    return !screenShows("glory") && !screenShows("dragged");
  }
  press(key);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    size_t hp = received.find("\x1b[22;50H", mark_);
    if (hp != std::string::npos) {
      pump(3);  // the number itself follows at once
      mark_ = hp + 1;
      return true;
    }
    if (received.find("\x1b[2J", mark_) != std::string::npos) return false;
    if (std::chrono::steady_clock::now() > end) return false;
    pump(5);
  }
}

int DoorNode::finish() {
  // Each result screen ends in the pause prompt; answer every one that comes.
  for (int i = 0; i < 2; ++i) {
    if (!waitFor(kind == Drop::local ? "Press A Key" : kBanner, 1500)) break;
    press(" ");
    if (kind == Drop::local) {
      // The prompt stays in sight until the door draws its answer: wait for that first.
      size_t before = door.output.size();
      auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      while (door.output.size() == before && std::chrono::steady_clock::now() < end) pump(5);
      settle();
    }
  }
  return door.wait(5000);
}

std::string DoorNode::record() const { return readFile(dir.at("node3.def")); }

bool winTheFight(DoorNode& node) {
  bool on = node.pass('x');
  for (int i = 0; i < 12 && on; ++i) on = node.pass('4');
  for (int i = 0; i < 150 && on; ++i) on = node.pass('a');
  if (on || !node.waitFor("1000 points of glory")) return false;
  return node.finish() == 0;
}

bool playToAWin(DoorNode& node) { return node.enterArena() && winTheFight(node); }

}  // namespace vk::testing
