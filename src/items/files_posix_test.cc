// Files by their POSIX modes: one that may be read but not written is only looked at.
#include "items/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace vk::items {
namespace {

using vk::testing::pathExists;
using vk::testing::TempDir;
using vk::testing::writeFile;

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
