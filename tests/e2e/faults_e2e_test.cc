// The door under faults: callers who hang up at any moment, a door killed while it writes the
// record, a disk that is full or a directory it may not write, and stop signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/door_harness.h"
#include "support/drop_files.h"

namespace {

using vk::testing::DoorNode;
using vk::testing::Drop;
using Clock = std::chrono::steady_clock;

bool showsCarrierDropped(const DoorNode& node) {
  for (int r = 1; r <= 25; ++r) {
    if (node.finalSysopRow(r).find("(**CARRIER DROPPED**)") != std::string::npos) return true;
  }
  return false;
}

// Where in the game the caller hangs up.
enum class Moment { screenFile, pausePrompt, midFight, resultScreen };

struct HangUpResult {
  bool reached = false;  // the game got to the moment
  int status = -2;
  double exitMillis = 0;
  bool recordUnchanged = false;
  bool messageShown = false;
  bool debugLogWritten = false;
};

HangUpResult hangUpAt(Moment moment, unsigned seed, bool controllingTty) {
  std::mt19937 random(seed);
  HangUpResult r;
  DoorNode node(Drop::doorSys, 10, 3000, /*enterDirectory=*/false);
  node.start(controllingTty);
  switch (moment) {
    case Moment::screenFile: {
      // Somewhere in the first screen file, item by item on its way: after one of its rows.
      const int rows[] = {1, 3, 4, 5, 7, 8, 9, 11, 13, 14, 15, 17, 18, 19, 20};
      r.reached = node.waitFor("\x1b[" + std::to_string(rows[random() % 15]) + ";");
      break;
    }
    case Moment::pausePrompt:
      r.reached = node.waitFor("Press A Key");
      break;
    case Moment::midFight: {
      r.reached = node.enterArena();
      int passes = static_cast<int>(random() % 30);
      for (int i = 0; i < passes && r.reached; ++i) r.reached = node.pass("4a68"[random() % 4]);
      break;
    }
    case Moment::resultScreen: {
      r.reached = node.enterArena();
      bool on = r.reached;
      for (int i = 0; i < 12 && on; ++i) on = node.pass('4');
      for (int i = 0; i < 150 && on; ++i) on = node.pass('a');
      r.reached = r.reached && !on && node.waitFor("\x1b[2J");
      break;
    }
  }
  auto t0 = Clock::now();
  node.line.hangUp();
  r.status = node.door.wait(3000);
  r.exitMillis = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  r.recordUnchanged = node.record() == node.recordBefore;
  r.messageShown = showsCarrierDropped(node);
  r.debugLogWritten = vk::testing::pathExists(node.dir.at("DEBUG.MUL"));
  return r;
}

TEST(FaultsEndToEnd, HangUpsAtRandomMoments) {
  constexpr int kRuns = 400;  // 200 with the line as the controlling terminal, 200 without
  std::atomic<int> next{0};
  std::mutex mutex;
  std::vector<std::string> problems;
  double worst = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&] {
      for (int i = next++; i < kRuns; i = next++) {
        auto moment = static_cast<Moment>(i % 4);
        bool ctty = i % 2 == 1;
        HangUpResult r = hangUpAt(moment, 1000u + static_cast<unsigned>(i), ctty);
        std::lock_guard<std::mutex> lock(mutex);
        worst = std::max(worst, r.exitMillis);
        std::string where = "run " + std::to_string(i) + " (moment " +
                            std::to_string(i % 4) + (ctty ? ", controlling tty)" : ")");
        if (!r.reached) problems.push_back(where + ": the game never got there");
        if (r.status != 0) problems.push_back(where + ": status " + std::to_string(r.status));
        if (r.exitMillis > 1000) problems.push_back(where + ": slow to end");
        if (!r.recordUnchanged) problems.push_back(where + ": the record changed");
        if (!r.messageShown) problems.push_back(where + ": no carrier message");
        if (r.debugLogWritten) problems.push_back(where + ": a debug-log line");
      }
    });
  }
  for (auto& t : workers) t.join();
  for (size_t i = 0; i < problems.size() && i < 20; ++i) ADD_FAILURE() << problems[i];
  std::printf("hang-ups: %d runs, slowest end %.1f ms after the hang-up\n", kRuns, worst);
}

// A door killed at any moment while it writes the record back leaves the old record or the
// new one, never a part of either.
// The door on a line with modem-control lines (a pseudo-terminal given them by a preloaded shim):
// carrier detect going low mid-fight ends it as a lost carrier, though the line stays open.
TEST(FaultsEndToEnd, CarrierDetectLowOnAModemLine) {
  vk::testing::TempDir carrierDir(false);
  std::string carrier = carrierDir.at("carrier");
  vk::testing::writeFile(carrier, "1");
  DoorNode node(Drop::doorSys, 10, 3000, false);
  vk::testing::SpawnLimits limits;
  const char* asan = std::getenv("ASAN_OPTIONS");
  limits.environment = {std::string(VK_PRELOAD) + VK_MODEM_SHIM, "VK_TEST_CARRIER_FILE=" + carrier,
                        std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
  node.start(false, limits);
  ASSERT_TRUE(node.enterArena());
  ASSERT_TRUE(node.pass('4'));
  vk::testing::writeFile(carrier, "0");
  EXPECT_EQ(node.door.wait(3000), 0);
  EXPECT_TRUE(showsCarrierDropped(node));
  EXPECT_FALSE(vk::testing::pathExists(node.dir.at("DEBUG.MUL")));
  EXPECT_EQ(node.record(), node.recordBefore);
}

TEST(FaultsEndToEnd, KilledWhileWritingTheRecord) {
  std::mt19937 random(7);
  int oldSeen = 0, newSeen = 0;
  for (int i = 0; i < 60; ++i) {
    DoorNode node(Drop::doorSys, -1, 3000, false);
    node.start();
    ASSERT_TRUE(node.enterArena());
    node.pass('x');  // both totals below 0: the lose screen, then the win screen
    ASSERT_TRUE(node.waitFor("dragged from the pit"));
    ASSERT_TRUE(node.waitFor("Press A Key"));
    node.press(" ");
    ASSERT_TRUE(node.waitFor("1000 points of glory"));
    ASSERT_TRUE(node.waitFor("Press A Key"));
    node.press(" ");  // the last key: the record goes back now
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    // Every other run a stop the door can serve: it never comes in the middle of the write,
    // and leaves nothing beside the record.
    bool killed = i % 2 == 0;
    kill(node.door.pid, killed ? SIGKILL : SIGTERM);
    int status = node.door.wait(2000);
    std::string now = node.record();
    std::string after = vk::testing::sampleRecord(-1, 4000);
    EXPECT_TRUE(now == node.recordBefore || now == after) << "run " << i << ":\n" << now;
    if (!killed) {
      EXPECT_EQ(status, 0) << "run " << i;
      EXPECT_EQ(std::system(("test $(ls -A " + node.dir.path() + " | grep -c new-) -eq 0").c_str()), 0)
          << "run " << i;
    }
    oldSeen += now == node.recordBefore;
    newSeen += now == after;
  }
  std::printf("killed while writing: old record %d times, new record %d times\n", oldSeen,
              newSeen);
}

// Marks the file immutable (or takes the mark away): false where the file system has no such
// mark or the test may not set it.
bool markImmutable(const std::string& path, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

TEST(FaultsEndToEnd, FullDiskOrReadOnlyDirectory) {
  struct Case {
    const char* name;
    bool readOnly;
    bool recordWritable;  // the record itself may be written by the door's user
    long fileSizeLimit;
    bool parentGamesGroup = false;  // the record and its directory belong to the parent game
    // The record alone may not be written, in a directory the door may write: by its mode, or
    // marked immutable (which binds root too).
    bool readOnlyRecord = false;
    bool immutableRecord = false;
  } cases[] = {{"read-only directory", true, false, -1},
               {"read-only directory, writable record", true, true, -1},
               {"full disk", false, false, 100},
               {"the parent game's record, the door in its group", false, true, -1, true},
               {"a read-only record", false, false, -1, false, true},
               {"an immutable record", false, false, -1, false, false, true}};
  for (const auto& c : cases) {
    if ((c.parentGamesGroup || c.immutableRecord) && geteuid() != 0) {
      std::printf("%s: left out, it needs root to %s\n", c.name,
                  c.parentGamesGroup ? "give the record to the parent game's user" : "mark the record immutable");
      continue;
    }
    DoorNode node(Drop::doorSys, -1, 3000, false);
    vk::testing::SpawnLimits limits;
    limits.fileSizeLimit = c.fileSizeLimit;
    if (c.readOnly) {
      // A BBS user's door, which the directory's permissions bind (root's would not be).
      limits.uid = vk::testing::boundUser();
      chmod(node.line.linePath().c_str(), 0666);
      chmod(node.dir.path().c_str(), 0555);
    }
    if (c.readOnly || c.recordWritable) chmod(node.dir.at("node3.def").c_str(), c.recordWritable ? 0666 : 0444);
    constexpr uid_t kGame = 4100;
    if (c.parentGamesGroup) {
      limits.uid = 4200;
      limits.groups = {kGame};
      chmod(node.line.linePath().c_str(), 0666);
      (void)!chown(node.dir.path().c_str(), kGame, kGame);
      chmod(node.dir.path().c_str(), 0775);
      (void)!chown(node.dir.at("node3.def").c_str(), kGame, kGame);
      chmod(node.dir.at("node3.def").c_str(), 0664);
    }
    if (c.readOnlyRecord) {
      limits.uid = vk::testing::boundUser();
      chmod(node.line.linePath().c_str(), 0666);
      chmod(node.dir.path().c_str(), 0777);
      chmod(node.dir.at("node3.def").c_str(), 0444);
      // The door's user's own record, which a new version in its place would otherwise keep
      // as it was in all but its mode.
      if (limits.uid >= 0) (void)!chown(node.dir.at("node3.def").c_str(), limits.uid, limits.uid);
    }
    if (c.immutableRecord && !markImmutable(node.dir.at("node3.def"), true)) {
      std::printf("%s: left out, the file system here marks no file immutable\n", c.name);
      continue;
    }
    node.start(false, limits);
    bool refused = (c.readOnly && !c.recordWritable) || c.readOnlyRecord || c.immutableRecord;
    if (refused) {
      // A record the door cannot write back: the door says so before the duel and promises
      // nothing.
      EXPECT_EQ(node.door.wait(5000), 0) << c.name;
      node.received += node.line.receive(100);
      auto sysop = node.sysopScreen();
      bool told = false;
      std::string reason = c.immutableRecord ? "Operation not permitted" : "Permission denied";
      for (int r = 1; r <= 25; ++r) {
        told |= sysop->rowText(r).find("node3.def cannot be written (" + reason + ")") != std::string::npos;
      }
      EXPECT_TRUE(told) << c.name;
      EXPECT_EQ(node.received.find("glory"), std::string::npos) << c.name;
      if (c.immutableRecord) markImmutable(node.dir.at("node3.def"), false);
      EXPECT_EQ(node.record(), node.recordBefore) << c.name;
      chmod(node.dir.path().c_str(), 0755);
      continue;
    }
    ASSERT_TRUE(node.enterArena()) << c.name;
    node.pass('x');
    EXPECT_EQ(node.finish(), 0) << c.name;
    // A writable record in a directory the door may not write is rewritten in place.
    EXPECT_EQ(node.record(), c.recordWritable ? vk::testing::sampleRecord(-1, 4000) : node.recordBefore)
        << c.name;
    if (c.parentGamesGroup) {
      struct stat st;
      stat(node.dir.at("node3.def").c_str(), &st);
      EXPECT_EQ(st.st_uid, kGame) << c.name;  // the parent game can still write its record
      EXPECT_EQ(st.st_gid, kGame) << c.name;
      EXPECT_EQ(st.st_mode & 0777, 0664u) << c.name;
    }
    chmod(node.dir.path().c_str(), 0755);
    std::string leftovers = node.dir.path();
    EXPECT_EQ(std::system(("test $(ls -A " + leftovers + " | grep -c new-) -eq 0").c_str()), 0)
        << c.name;
  }
  // The debug log in a directory the door may not write: still status 0.
  DoorNode node(Drop::doorSys, 10, 3000, false);
  auto lines = vk::testing::doorSysLines();
  lines[4] = "14400";  // a port speed the door refuses
  vk::testing::writeFile(node.dir.at("DOOR.SYS"), vk::testing::joinLines(lines));
  chmod(node.dir.path().c_str(), 0555);
  vk::testing::SpawnLimits limits;
  limits.uid = vk::testing::boundUser();
  node.start(false, limits);
  EXPECT_EQ(node.door.wait(3000), 0);
  chmod(node.dir.path().c_str(), 0755);
  EXPECT_FALSE(vk::testing::pathExists(node.dir.at("DEBUG.MUL")));
}

TEST(FaultsEndToEnd, StopSignalsRestoreTheLineAndTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    DoorNode node(Drop::doorSys, 10, 3000, false);
    termios before{};
    tcgetattr(node.line.lineSideFd(), &before);
    before.c_lflag |= ECHO | ICANON;
    tcsetattr(node.line.lineSideFd(), TCSANOW, &before);
    tcgetattr(node.line.lineSideFd(), &before);
    node.start();
    ASSERT_TRUE(node.enterArena());
    node.pass('4');
    kill(node.door.pid, sig);
    EXPECT_EQ(node.door.wait(3000), 0) << sig;
    termios after{};
    tcgetattr(node.line.lineSideFd(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << sig;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << sig;
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before)) << sig;
    EXPECT_TRUE(node.door.modesRestored()) << sig;
    EXPECT_GT(node.door.output.rfind("\x1b[?25h"), node.door.output.rfind("\x1b[?25l")) << sig;
    EXPECT_EQ(node.record(), node.recordBefore) << sig;
  }
}

}  // namespace
