#include "platform/file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "common/failure.h"
#include "items/files.h"
#include "support/lock_holder.h"
#include "support/temp_dir.h"

namespace vk::platform {
namespace {

using vk::testing::pathExists;
using vk::testing::readFile;
using vk::testing::TempDir;
using vk::testing::writeFile;

TEST(ResolveDosName, FindsEntriesWhateverTheirCase) {
  TempDir dir;
  mkdir("Data", 0755);
  writeFile("door.sys", "x");
  writeFile("Data/Node3.Def", "x");
  writeFile("DEBUG.MUL", "x");
  writeFile("Both.txt", "x");
  writeFile("BOTH.TXT", "x");
  writeFile("both.TXT", "x");
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"DOOR.SYS", "door.sys"},
      {"door.sys", "door.sys"},
      {"DATA\\NODE3.DEF", "Data/Node3.Def"},
      {"data/node3.def", "Data/Node3.Def"},
      {"./DATA/NODE3.DEF", "./Data/Node3.Def"},
      {"debug.mul", "DEBUG.MUL"},
      {"BOTH.TXT", "BOTH.TXT"},        // an exact match wins
      {"both.txt", "both.txt"},        // several that differ in case: as given
      {"NEW.DEF", "NEW.DEF"},          // nothing there: as given
      {"NEWDIR\\X.DEF", "NEWDIR/X.DEF"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveDosName(c.name), c.path) << c.name;
  std::string abs = dir.path() + "/DATA/node3.DEF";
  EXPECT_EQ(resolveDosName(abs), dir.path() + "/Data/Node3.Def");
}

// A name in a directory: one separator between them whichever the directory ends in, and no
// directory at all is the current one, never the root.
TEST(PathInDirectory, OneSeparatorAndNoneWithoutADirectory) {
  struct Case {
    const char* dir;
    const char* path;
  } cases[] = {
      {"", "door.sys"},
      {"/bbs/node1", "/bbs/node1/door.sys"},
      {"/bbs/node1/", "/bbs/node1/door.sys"},
      {"C:\\mystic\\temp1\\", "C:\\mystic\\temp1\\door.sys"},
      {"/", "/door.sys"},
  };
  for (const auto& c : cases) EXPECT_EQ(pathInDirectory(c.dir, "door.sys"), c.path) << c.dir;
}

TEST(File, ReadsAndWritesThroughDosNames) {
  TempDir dir;
  writeFile("node.dat", "abc");
  File r = File::open("NODE.DAT", OpenMode::read);
  EXPECT_EQ(r.length(), 3);
  EXPECT_EQ(r.readByte(), 'a');
  EXPECT_EQ(r.peekByte(), 'b');
  EXPECT_EQ(r.readByte(), 'b');
  EXPECT_EQ(r.readByte(), 'c');
  EXPECT_EQ(r.readByte(), -1);
  r.close();

  File w = File::open("NEW.DEF", OpenMode::write);
  w.write("hello");
  w.close();
  EXPECT_EQ(readFile("NEW.DEF"), "hello");

  File a = File::open("new.def", OpenMode::append);
  a.write(" there");
  a.close();
  EXPECT_EQ(readFile("NEW.DEF"), "hello there");

  File t = File::open("new.def", OpenMode::write);
  t.close();
  EXPECT_EQ(readFile("NEW.DEF"), "");
}

TEST(File, AllByteValuesSurvive) {
  TempDir dir;
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string big;
  for (int i = 0; i < 200; ++i) big += all;  // larger than one read chunk
  writeFile("bytes.bin", big);
  File r = File::open("bytes.bin", OpenMode::read);
  std::string got;
  for (int b = r.readByte(); b >= 0; b = r.readByte()) got += static_cast<char>(b);
  EXPECT_EQ(got, big);
}

// Beside the failures every system names alike (file_test.cc): a name with a NUL in it, which
// no POSIX path can hold, and the look that finds nothing without raising.
TEST(File, ANameWithANulIsRefusedAndAMissingOneIsNone) {
  TempDir dir;
  EXPECT_THROW(File::open(std::string("a\0b", 3), OpenMode::write), Failure);
  EXPECT_FALSE(File::tryOpen("missing.def", OpenMode::read).has_value());
}

// A disk that takes no more: files may grow to 3 bytes in the child that runs the body.
void limitFilesToThreeBytes() {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = 3;
  setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(File, WriteFailureIsReported) {
  TempDir dir;
  EXPECT_EXIT(
      {
        limitFilesToThreeBytes();
        File f = File::open("full.txt", OpenMode::write);
        f.write("four");
        bool thrown = false;
        try {
          f.close();
        } catch (const Failure&) {
          thrown = true;
        }
        _exit(thrown && !f.isOpen() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(File, CloseAllFilesClosesAndWritesOut) {
  TempDir dir;
  EXPECT_EXIT(
      {
        limitFilesToThreeBytes();
        File a = File::open("a.txt", OpenMode::write);
        File b = File::open("b.txt", OpenMode::write);
        File full = File::open("full.txt", OpenMode::write);
        a.write("one");
        b.write("two");
        full.write("lost");
        File moved = std::move(b);
        closeAllFiles();  // the failing one does not stop the others
        _exit(!a.isOpen() && !moved.isOpen() && !full.isOpen() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile("a.txt"), "one");
  EXPECT_EQ(readFile("b.txt"), "two");
}

// Only a plain file is opened: a FIFO (which would block the door), a device (endless zeros, or
// a disk that is always full) or a directory under a file's name is refused at once, for reading
// and for writing, and never left open.
TEST(File, OnlyPlainFilesOpen) {
  TempDir dir;
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero"), 0);
  ASSERT_EQ(symlink("/dev/full", "full"), 0);
  mkdir("dir", 0755);
  for (const char* name : {"fifo", "zero", "full", "dir"}) {
    for (OpenMode mode : {OpenMode::read, OpenMode::write, OpenMode::append, OpenMode::readWrite}) {
      EXPECT_THROW(File::open(name, mode), Failure) << name;
      EXPECT_FALSE(File::tryOpen(name, mode).has_value()) << name;
    }
  }
  try {
    File::open("fifo", OpenMode::read);
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "fifo is not a plain file");
  }
  EXPECT_FALSE(vk::items::fileHasData("fifo"));
  EXPECT_TRUE(pathExists("fifo"));  // no file of the door's, so not cleared away either
}

// A change of a file that another program holds locked waits for it, writing nothing meanwhile:
// it builds on what that program wrote once it lets go, and gives up at its bound with the file
// as it was.
TEST(File, AChangeWaitsForTheLockAndNeverGoesWithout) {
  TempDir dir;
  writeFile("count.def", "5");
  auto plusOne = [] { return std::to_string(std::stoi(readFile("count.def")) + 1); };
  std::vector<long> waits;
  auto whileLocked = [&waits](long waitedMillis) {
    waits.push_back(waitedMillis);
    EXPECT_EQ(readFile("count.def"), "5");
  };
  {
    vk::testing::LockHolder holder("count.def");
    ASSERT_TRUE(holder.held());
    // The process's own alarm, as a BBS may set one, is left as it was by the wait.
    signal(SIGALRM, SIG_IGN);
    itimerval alarm{}, left{};
    alarm.it_value.tv_sec = 5;
    setitimer(ITIMER_REAL, &alarm, nullptr);
    try {
      updateWholeFile("count.def", plusOne, whileLocked, 300);
      ADD_FAILURE() << "written while locked";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::fileLocked);
      EXPECT_STREQ(f.what(), "count.def stayed locked by another program for 0.3 seconds");
    }
    getitimer(ITIMER_REAL, &left);
    EXPECT_GE(left.it_value.tv_sec, 4);
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    signal(SIGALRM, SIG_DFL);
    EXPECT_EQ(readFile("count.def"), "5");
    ASSERT_GE(waits.size(), 5u);
    EXPECT_TRUE(std::is_sorted(waits.begin(), waits.end()));
    EXPECT_LT(waits.back(), 300);
  }
  waits.clear();
  // The holder changes the file in place before it lets go: the change is on top of its own.
  vk::testing::LockHolder holder("count.def", [] {
    usleep(200000);
    int fd = ::open("count.def", O_WRONLY | O_TRUNC);
    if (fd < 0 || ::write(fd, "7", 1) != 1) _exit(3);
  });
  ASSERT_TRUE(holder.held());
  updateWholeFile("count.def", plusOne, [&waits](long waitedMillis) { waits.push_back(waitedMillis); });
  EXPECT_EQ(holder.finished(), 0);
  EXPECT_EQ(readFile("count.def"), "8");
  EXPECT_FALSE(waits.empty());
}

// A program that moves the file aside and puts a new one in its place, holding the lock on each
// in turn (the new one locked and written before it takes the name): a change that begins while
// the file is gone waits for it, and builds on the new one.
TEST(File, AFileGoneForAMomentIsWaitedFor) {
  TempDir dir;
  writeFile("count.def", "5");
  vk::testing::LockHolder holder("count.def", [] {
    if (rename("count.def", "count.bak") != 0) _exit(3);
    usleep(200000);
    int fd = ::open("count.new", O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || ::write(fd, "7", 1) != 1) _exit(3);
    if (rename("count.new", "count.def") != 0) _exit(3);
    usleep(200000);
    if (pwrite(fd, "9", 1, 0) != 1) _exit(3);
  });
  ASSERT_TRUE(holder.held());
  while (pathExists("count.def")) usleep(1000);  // gone before the change begins
  updateWholeFile("count.def", [] { return std::to_string(std::stoi(readFile("count.def")) + 1); });
  EXPECT_EQ(holder.finished(), 0);
  EXPECT_EQ(readFile("count.def"), "10");
}

TEST(File, DeleteAndExistByDosName) {
  TempDir dir;
  writeFile("chain.txt", "x");
  EXPECT_TRUE(fileExists("CHAIN.TXT"));
  EXPECT_TRUE(deleteFile("CHAIN.TXT"));
  EXPECT_FALSE(pathExists("chain.txt"));
  EXPECT_FALSE(deleteFile("CHAIN.TXT"));
}

}  // namespace
}  // namespace vk::platform
