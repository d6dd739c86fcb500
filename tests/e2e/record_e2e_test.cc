// The record's write-back as a busy board and a hostile machine meet it: many doors winning on
// one record at once, another program holding the record's lock, a stop or a hang-up while the
// door waits for it, a limit on the size of files and a full disk.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/door_harness.h"
#include "support/lock_holder.h"

namespace {

using vk::testing::DoorNode;
using vk::testing::Drop;
using vk::testing::LockHolder;
using vk::testing::readFile;
using vk::testing::sampleRecord;
using vk::testing::TempDir;
using vk::testing::writeFile;
using Clock = std::chrono::steady_clock;

const std::string kBanner = "\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0";

// The entries of `dir` that a door's one-step write leaves while it writes: ".NAME.new-XXXXXX".
std::vector<std::string> newVersionsIn(const std::string& dir) {
  std::vector<std::string> found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::string(e->d_name).find(".new-") != std::string::npos) found.push_back(e->d_name);
    }
    closedir(d);
  }
  return found;
}

// A node whose caller has lost a duel and won one (hit points below 0 end the fight at the first
// key with both result screens), waiting at the last pause prompt: the next key writes the
// record back.
bool atTheLastKey(DoorNode& node) {
  if (!node.enterArena()) return false;
  node.pass('x');
  if (!node.waitFor("dragged from the pit", 10000) || !node.waitFor(kBanner, 10000)) return false;
  node.press(" ");
  return node.waitFor("1000 points of glory", 10000) && node.waitFor(kBanner, 10000);
}

// A hundred doors won on one record and took their last keys at the same moment: every reward
// reaches the record, every door ends with status 0, nothing is left beside it.
TEST(RecordEndToEnd, AHundredWinsOnOneRecordAtOnceLoseNothing) {
  constexpr int kDoors = 100;
  TempDir game(false);
  std::string shared = game.at("node3.def");
  writeFile(shared, sampleRecord(-1, 3000));
  std::vector<std::unique_ptr<DoorNode>> nodes;
  for (int i = 0; i < kDoors; ++i) {
    nodes.push_back(std::make_unique<DoorNode>(Drop::doorSys, -1, 3000, false));
    writeFile(nodes.back()->dir.at("node.dat"), shared + "\r\n");
  }
  for (auto& n : nodes) n->start();
  std::mutex mutex;
  std::vector<std::string> problems;
  auto note = [&](int i, const std::string& problem) {
    std::lock_guard<std::mutex> lock(mutex);
    problems.push_back("door " + std::to_string(i) + ": " + problem);
  };
  std::latch ready(kDoors);
  std::vector<std::thread> callers;
  for (int i = 0; i < kDoors; ++i) {
    callers.emplace_back([&, i] {
      DoorNode& n = *nodes[static_cast<size_t>(i)];
      bool there = atTheLastKey(n);
      if (!there) note(i, "never reached the last key");
      ready.arrive_and_wait();
      if (!there) return;
      n.press(" ");
      int status = n.door.wait(60000);
      if (status != 0) note(i, "status " + std::to_string(status));
    });
  }
  for (auto& t : callers) t.join();
  for (const auto& p : problems) ADD_FAILURE() << p;
  EXPECT_EQ(readFile(shared), sampleRecord(-1, 3000 + 1000L * kDoors));
  EXPECT_EQ(newVersionsIn(game.path()), std::vector<std::string>());
}

// Another program holds the record's lock: the door waits for it, as long as the bound it was
// given, and whatever that program wrote meanwhile stays beside the reward.
TEST(RecordEndToEnd, ALockHeldByAnotherProgramIsWaitedFor) {
  // For ever: the door gives up at its bound with the record as it was, and says why on standard
  // error and in the debug log.
  {
    DoorNode node(Drop::doorSys, -1, 3000, false);
    node.arguments = {"--lock-wait", "1"};
    node.start();
    ASSERT_TRUE(atTheLastKey(node));
    LockHolder holder(node.dir.at("node3.def"));
    ASSERT_TRUE(holder.held());
    auto t0 = Clock::now();
    node.press(" ");
    EXPECT_EQ(node.door.wait(10000), 0);
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(900));
    EXPECT_EQ(node.record(), node.recordBefore);
    const std::string reason = "node3.def stayed locked by another program for 1 second: the reward of 1000 "
                               "was not written";
    EXPECT_EQ(node.sysopLastWord(), "vkarena: " + reason + " (in " + node.dir.path() + ")");
    EXPECT_EQ(readFile(node.dir.at("DEBUG.MUL")).rfind(reason + "  VORTEX KEEP ARENA!!! Date >", 0), 0u)
        << readFile(node.dir.at("DEBUG.MUL"));
    EXPECT_EQ(newVersionsIn(node.dir.path()), std::vector<std::string>());
  }
  // For three seconds, while the holder adds 500 itself in a new version renamed over the record:
  // the caller hears why nothing happens, and both changes are in the record.
  {
    DoorNode node(Drop::doorSys, -1, 3000, false);
    node.start();
    ASSERT_TRUE(atTheLastKey(node));
    std::string path = node.dir.at("node3.def");
    LockHolder holder(path, [path] {
      sleep(3);
      std::string text = sampleRecord(-1, 3500);
      std::string tmp = path + ".parent";
      FILE* f = std::fopen(tmp.c_str(), "wb");
      if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) _exit(3);
      if (rename(tmp.c_str(), path.c_str()) != 0) _exit(3);
    });
    ASSERT_TRUE(holder.held());
    node.press(" ");
    EXPECT_TRUE(node.waitFor("Writing down your result, a moment", 2500));
    EXPECT_EQ(node.record(), node.recordBefore);  // nothing written while the lock is held
    EXPECT_EQ(holder.finished(), 0);
    EXPECT_EQ(node.door.wait(5000), 0);
    EXPECT_EQ(node.record(), sampleRecord(-1, 4500));
    EXPECT_FALSE(vk::testing::pathExists(node.dir.at("DEBUG.MUL")));
  }
}

// A stop or a hang-up while the door waits for the lock ends it at once, the record untouched.
TEST(RecordEndToEnd, AStopOrAHangUpWhileTheLockIsWaitedFor) {
  for (bool hangUp : {false, true}) {
    DoorNode node(Drop::doorSys, -1, 3000, false);
    node.start();
    ASSERT_TRUE(atTheLastKey(node));
    LockHolder holder(node.dir.at("node3.def"));
    ASSERT_TRUE(holder.held());
    node.press(" ");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the door waits by now
    auto t0 = Clock::now();
    if (hangUp) {
      node.line.hangUp();
    } else {
      kill(node.door.pid, SIGTERM);
    }
    EXPECT_EQ(node.door.wait(3000), 0) << hangUp;
    // Well within the grace a BBS gives before SIGKILL: the wait looks at the line and the stop
    // between two looks at the lock.
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1000)) << hangUp;
    EXPECT_EQ(node.record(), node.recordBefore) << hangUp;
  }
}

// A limit on the size of files (a BBS's resource limits) that lets nothing be written never kills
// the door nor leaves a new version behind: the record stays, the reason is on standard error,
// and the debug log the door could not fill is not left behind empty.
TEST(RecordEndToEnd, AFileSizeLimitNeverKillsTheDoor) {
  DoorNode node(Drop::doorSys, -1, 3000, false);
  vk::testing::SpawnLimits limits;
  limits.fileSizeLimit = 0;
  node.start(false, limits);
  ASSERT_TRUE(atTheLastKey(node));
  node.press(" ");
  EXPECT_EQ(node.door.wait(5000), 0);
  EXPECT_EQ(node.record(), node.recordBefore);
  // The debug log cannot take the reason either, and says so after it.
  EXPECT_EQ(node.sysopLastWord(), "vkarena: node3.def cannot be written (File too large): the reward of 1000 "
                                  "was not written; and DEBUG.MUL cannot be written (File too large) (in " +
                                      node.dir.path() + ")");
  EXPECT_FALSE(vk::testing::pathExists(node.dir.at("DEBUG.MUL")));
  EXPECT_EQ(newVersionsIn(node.dir.path()), std::vector<std::string>());
}

// A file system with no room left: no new version fits beside the record, but the record itself
// takes the new text in place, and nothing is left beside it.
TEST(RecordEndToEnd, AFullDiskTakesTheRewardInPlace) {
  DoorNode node(Drop::doorSys, -1, 3000, false);
  std::string disk = node.dir.at("disk");
  mkdir(disk.c_str(), 0755);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    rmdir(disk.c_str());
    GTEST_SKIP() << "a small file system cannot be mounted here (" << std::strerror(errno)
                 << "): mounting needs root";
  }
  std::string shared = disk + "/node3.def";
  writeFile(shared, node.recordBefore);
  writeFile(node.dir.at("node.dat"), shared + "\r\n");
  {
    std::string filler(4096, 'x');
    FILE* f = std::fopen((disk + "/filler").c_str(), "wb");
    while (f && std::fwrite(filler.data(), 1, filler.size(), f) == filler.size() && std::fflush(f) == 0) {
    }
    if (f) std::fclose(f);
  }
  node.start();
  bool played = atTheLastKey(node);
  if (played) {
    node.press(" ");
    EXPECT_EQ(node.door.wait(5000), 0);
    EXPECT_EQ(readFile(shared), sampleRecord(-1, 4000));
    EXPECT_EQ(newVersionsIn(disk), std::vector<std::string>());
    EXPECT_FALSE(vk::testing::pathExists(node.dir.at("DEBUG.MUL")));
  }
  umount2(disk.c_str(), MNT_DETACH);
  rmdir(disk.c_str());
  EXPECT_TRUE(played);
}

}  // namespace
