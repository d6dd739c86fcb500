#include "support/door_harness.h"

#include <unistd.h>

#include <chrono>

#include "support/drop_files.h"

namespace vk::testing {

namespace {
const char* const kScreens[] = {"vkarena1.ans", "vkarena2.ans", "ulose.ans", "uwon.ans"};
const std::string kBanner = "\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0";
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
    case Drop::local: break;
  }
}

void DoorNode::start(bool lineIsControllingTty, const SpawnLimits& limits) {
  const char* arg = kind == Drop::doorSys    ? "DOOR.SYS"
                    : kind == Drop::chainTxt ? "CHAIN.TXT"
                    : kind == Drop::dorinfo  ? "DORINFO1.DEF"
                                             : "";
  std::vector<std::string> argv{VK_DOOR_BINARY};
  if (*arg) argv.push_back(arg);
  for (const auto& a : arguments) argv.push_back(a);
  door = spawnOnPty(argv, dir.path(), 25, 80, lineIsControllingTty ? line.linePath() : "",
                    limits);
}

void DoorNode::pump(int millis) {
  if (kind != Drop::local) received += line.receive(millis, 1 << 16);
  door.pump(kind == Drop::local ? millis : 0);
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

std::string DoorNode::finalSysopRow(int row) const {
  return sysopScreen()->lineAboveCursorText(26 - row);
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

bool DoorNode::pass(char key) {
  if (kind == Drop::local) {
    // Locally the door draws what changed when it waits for the next key: wait until it has
    // answered and gone quiet. A pass that changed nothing on the screen draws nothing, so the
    // first wait is short.
    size_t before = door.output.size();
    press(std::string(1, key));
    auto shortEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    while (door.output.size() == before && std::chrono::steady_clock::now() < shortEnd) pump(5);
    settle();
    return !screenShows("glory") && !screenShows("dragged");
  }
  press(std::string(1, key));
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

}  // namespace vk::testing
