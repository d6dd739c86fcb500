#include "items/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace vk::items {
namespace {

using vk::testing::pathExists;
using vk::testing::readFile;
using vk::testing::TempDir;
using vk::testing::writeFile;

TEST(FileHasData, MissingFileIsFalseAndNotCreated) {
  TempDir dir;
  EXPECT_FALSE(fileHasData("CHAIN.TXT"));
  EXPECT_FALSE(pathExists("CHAIN.TXT"));
}

TEST(FileHasData, EmptyFileIsFalseAndDeleted) {
  TempDir dir;
  writeFile("door.sys", "");
  EXPECT_FALSE(fileHasData("DOOR.SYS"));
  EXPECT_FALSE(pathExists("door.sys"));
}

TEST(FileHasData, OneByteIsTrueAndUntouched) {
  TempDir dir;
  writeFile("x.ans", "A");
  struct stat before;
  stat("x.ans", &before);
  EXPECT_TRUE(fileHasData("x.ans"));
  EXPECT_EQ(readFile("x.ans"), "A");
}

TEST(FileHasData, DirectoryIsNoFile) {
  TempDir dir;
  mkdir("sub", 0755);
  EXPECT_FALSE(fileHasData("sub"));
  EXPECT_TRUE(pathExists("sub"));
}

// A file that can be read but not opened for writing is only looked at. Run without root's
// privileges, which would open it regardless.
TEST(FileHasData, ReadOnlyFileIsOnlyLookedAt) {
  TempDir dir;
  writeFile("ro.ans", "data");
  chmod("ro.ans", 0444);
  chmod(dir.path().c_str(), 0555);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        bool full = fileHasData("ro.ans");
        bool missing = fileHasData("absent.ans");
        _exit(full && !missing && !pathExists("absent.ans") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  chmod(dir.path().c_str(), 0755);
}

}  // namespace
}  // namespace vk::items
