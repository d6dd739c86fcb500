#include "caller/drop_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/failure.h"
#include "support/temp_dir.h"

namespace vk::caller {
namespace {

using vk::testing::TempDir;

// What stands under a drop file's name but is no file of the BBS's: never read, never waited
// on (opening a FIFO for reading waits for a writer), and never removed.
TEST(DropFileLines, OnlyAPlainFileIsADropFile) {
  TempDir dir;
  ASSERT_EQ(mkfifo("DOOR.SYS", 0600), 0);
  ASSERT_EQ(mkdir("DOOR32.SYS", 0700), 0);
  for (const char* name : {"DOOR.SYS", "DOOR32.SYS"}) {
    SCOPED_TRACE(name);
    try {
      readDropFileLines(DropFileSource{name, name}, 11, 11);
      ADD_FAILURE() << "read";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::dropFileMissing);
      EXPECT_EQ(std::string(f.what()), std::string(name) + " not found Error!");
    }
    EXPECT_TRUE(vk::testing::pathExists(name));
  }
}

// A directory's time changes with every name made or removed in it: a drop file looked for is
// never made, not even for a moment, in a directory that is the BBS's.
TEST(DropFileLines, AMissingFileIsLookedForWithoutMakingIt) {
  TempDir dir;
  timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, ".", old, 0), 0);
  EXPECT_THROW(readDropFileLines(DropFileSource{"DOOR.SYS", "DOOR.SYS"}, 1, 1), Failure);
  struct stat st {};
  ASSERT_EQ(stat(".", &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

// A drop file that is there but cannot be read is no missing one: the reason is the system's.
TEST(DropFileLines, AFileThatCannotBeReadSaysWhy) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 0000";
  TempDir dir;
  vk::testing::writeFile("DOOR.SYS", "COM2:\r\n");
  ASSERT_EQ(chmod("DOOR.SYS", 0), 0);
  try {
    readDropFileLines(DropFileSource{"DOOR.SYS", "DOOR.SYS"}, 1, 1);
    ADD_FAILURE() << "read";
  } catch (const Failure& f) {
    EXPECT_NE(f.kind(), FailureKind::dropFileMissing);
    EXPECT_NE(std::string(f.what()).find("Permission denied"), std::string::npos) << f.what();
  }
  EXPECT_TRUE(vk::testing::pathExists("DOOR.SYS"));
}

}  // namespace
}  // namespace vk::caller
