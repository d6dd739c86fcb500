// Hostile files through the real door: FIFOs, devices and huge files under the names of the
// door's files. No file may hang the door or balloon it: each case ends with status 0 within a
// second, with its reason in DEBUG.MUL where it has one, the record untouched and the door's
// memory bounded. And a stop or a hang-up acts at once while the door reads a huge screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/door_harness.h"
#include "support/drop_files.h"

namespace {

using vk::testing::DoorNode;
using vk::testing::Drop;
using Clock = std::chrono::steady_clock;

// The door's peak memory with any of these files: 8 MB (more under the sanitizers, which carry
// memory of their own; a file held whole would still go far past it).
constexpr long kMemoryBound = VK_DOOR_MEMORY_BOUND_KB;

void replaceWithFifo(const std::string& path) {
  unlink(path.c_str());
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
}

void replaceWithLink(const std::string& path, const char* to) {
  unlink(path.c_str());
  ASSERT_EQ(symlink(to, path.c_str()), 0);
}

// A file of `size` bytes that holds `head` and then nothing but zeros, without the disk space.
void sparseFile(const std::string& path, const std::string& head, off_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

// A file of one line of `size` bytes with no line end, written in chunks.
void longLine(const std::string& path, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string chunk(1 << 20, 'x');
  for (size_t done = 0; done < size; done += chunk.size()) {
    ASSERT_EQ(write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
  }
  close(fd);
}

struct Hostile {
  const char* name;
  std::function<void(DoorNode&)> prepare;
  std::string logged;  // the debug log's line begins with this; empty: no line, or a lost one
};

std::vector<Hostile> hostiles() {
  return {
      {"the record a FIFO", [](DoorNode& n) { replaceWithFifo(n.dir.at("node3.def")); },
       "node3.def is not a plain file  "},
      {"node.dat a FIFO", [](DoorNode& n) { replaceWithFifo(n.dir.at("node.dat")); },
       "node.dat is not a plain file  "},
      {"the record /dev/zero", [](DoorNode& n) { replaceWithLink(n.dir.at("node3.def"), "/dev/zero"); },
       "node3.def is not a plain file  "},
      {"node.dat /dev/zero", [](DoorNode& n) { replaceWithLink(n.dir.at("node.dat"), "/dev/zero"); },
       "node.dat is not a plain file  "},
      {"the record /dev/full", [](DoorNode& n) { replaceWithLink(n.dir.at("node3.def"), "/dev/full"); },
       "node3.def is not a plain file  "},
      {"DEBUG.MUL a FIFO, the drop file missing",
       [](DoorNode& n) {
         unlink(n.dir.at("DOOR.SYS").c_str());
         replaceWithFifo(n.dir.at("DEBUG.MUL"));
       },
       ""},
      {"the drop file a FIFO", [](DoorNode& n) { replaceWithFifo(n.dir.at("DOOR.SYS")); },
       "DOOR.SYS not found Error!"},
      {"a drop file of one 100 MB line", [](DoorNode& n) { longLine(n.dir.at("DOOR.SYS"), 100u << 20); },
       "DOOR.SYS ends before line 2  "},
      {"a drop file of 1 GB, sparse",
       [](DoorNode& n) { sparseFile(n.dir.at("DOOR.SYS"), "COM2:\r\n", off_t{1} << 30); },
       "DOOR.SYS ends before line 3  "},
      {"node.dat of 100 MB without a line end", [](DoorNode& n) { longLine(n.dir.at("node.dat"), 100u << 20); },
       "node.dat holds an item longer than 65536 bytes  "},
      {"a record line of 100 MB",
       [](DoorNode& n) { longLine(n.dir.at("node3.def"), 100u << 20); },
       "node3.def holds a line longer than 65536 bytes  "},
  };
}

TEST(HostileEndToEnd, NoFileHangsOrBalloonsTheDoor) {
  for (const Hostile& h : hostiles()) {
    DoorNode node(Drop::doorSys, 10);
    h.prepare(node);
    struct stat before {};
    lstat(node.dir.at("node3.def").c_str(), &before);
    auto t0 = Clock::now();
    node.start();
    int status = -1;
    bool ended = node.door.endsWithin(1000, status);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!ended) {
      kill(node.door.pid, SIGKILL);
      node.door.wait(1000);
    }
    EXPECT_TRUE(ended) << h.name << ": still running after a second";
    EXPECT_EQ(status, 0) << h.name;
    EXPECT_LT(node.door.peakKilobytes, kMemoryBound) << h.name;
    std::printf("%s: ended after %.0f ms, peak memory %ld kB\n", h.name, ms, node.door.peakKilobytes);
    struct stat after {};
    lstat(node.dir.at("node3.def").c_str(), &after);
    EXPECT_EQ(after.st_mtime, before.st_mtime) << h.name;  // the record untouched
    EXPECT_EQ(after.st_ino, before.st_ino) << h.name;
    struct stat log {};
    if (h.logged.empty()) {
      EXPECT_TRUE(lstat(node.dir.at("DEBUG.MUL").c_str(), &log) != 0 || S_ISFIFO(log.st_mode)) << h.name;
    } else {
      std::string line = vk::testing::readFile(node.dir.at("DEBUG.MUL"));
      EXPECT_EQ(line.rfind(h.logged, 0), 0u) << h.name << ": " << line;
    }
  }
}

// A screen that is one item of 4 GB of zeros, as a sparse file: the door reads on and on, yet a
// stop signal or the caller's hang-up ends it within 100 ms, with its memory bounded.
TEST(HostileEndToEnd, AStopOrAHangUpActsWhileAHugeScreenIsRead) {
  for (bool hangUp : {false, true}) {
    DoorNode node(Drop::doorSys, 10);
    sparseFile(node.dir.at("vkarena1.ans"), "\x1b[1;1H", off_t{4} << 30);
    node.start();
    usleep(300000);  // well into the zeros
    int status = -1;
    ASSERT_FALSE(node.door.endsWithin(10, status)) << "the screen was over already";
    auto t0 = Clock::now();
    if (hangUp) {
      node.line.hangUp();
    } else {
      kill(node.door.pid, SIGTERM);
    }
    ASSERT_TRUE(node.door.endsWithin(2000, status));
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    EXPECT_EQ(status, 0);
    EXPECT_LT(ms, 100) << (hangUp ? "hang-up" : "SIGTERM");
    EXPECT_LT(node.door.peakKilobytes, kMemoryBound);
    EXPECT_EQ(node.record(), node.recordBefore);
    std::printf("%s while reading a 4 GB screen: ended after %.1f ms, peak memory %ld kB\n",
                hangUp ? "hang-up" : "SIGTERM", ms, node.door.peakKilobytes);
  }
}

// A caller who never reads while the door sends a screen of 4 MB: the door waits on the line, and
// a stop signal ends it within 100 ms all the same.
TEST(HostileEndToEnd, AStopActsWhileALongScreenWaitsForTheLine) {
  DoorNode node(Drop::doorSys, 10);
  std::string big;
  while (big.size() < (4u << 20)) big += "\x1b[5;1H\x1b[0;1;31m" + std::string(70, '\xB1') + "\r\n";
  vk::testing::writeFile(node.dir.at("vkarena1.ans"), big);
  node.start();
  usleep(300000);  // the line is full, and the door waits for it
  int status = -1;
  ASSERT_FALSE(node.door.endsWithin(10, status));
  auto t0 = Clock::now();
  kill(node.door.pid, SIGTERM);
  ASSERT_TRUE(node.door.endsWithin(2000, status));
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  EXPECT_EQ(status, 0);
  EXPECT_LT(ms, 100);
  EXPECT_LT(node.door.peakKilobytes, kMemoryBound);
  std::printf("SIGTERM while a screen waits for a deaf caller: ended after %.1f ms\n", ms);
}

// A stop sent the moment the door starts, while it cannot yet take it (the BBS started it with
// the stop signals blocked): it is served as soon as the door is there, with status 0.
TEST(HostileEndToEnd, AStopAtTheVeryStartEndsWithStatusZero) {
  sigset_t stops, old;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  for (int i = 0; i < 20; ++i) {
    DoorNode node(Drop::doorSys, 10);
    pthread_sigmask(SIG_BLOCK, &stops, &old);
    node.start();  // the door inherits the blocked signal
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    kill(node.door.pid, SIGTERM);
    EXPECT_EQ(node.door.wait(3000), 0) << "run " << i;
  }
}

}  // namespace
