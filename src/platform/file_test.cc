// Files as every system opens them: what a name that cannot be opened says.
#include "platform/file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/failure.h"
#include "support/temp_dir.h"

namespace vk::platform {
namespace {

using vk::testing::TempDir;

TEST(File, OpenFailuresSayWhy) {
  TempDir dir;
  std::filesystem::create_directory("sub");
  struct Case {
    const char* name;
    OpenMode mode;
    // The kind follows the mode as well as the cause: the directory "sub" counts as not found when
    // read but as not writable when written.
    FailureKind kind;
  } cases[] = {
      {"missing.def", OpenMode::read, FailureKind::fileNotFound},
      {"sub", OpenMode::read, FailureKind::fileNotFound},
      {"nodir/x.def", OpenMode::write, FailureKind::fileNotWritable},
      {"sub", OpenMode::write, FailureKind::fileNotWritable},
      {"", OpenMode::read, FailureKind::badFileName},
  };
  for (const auto& c : cases) {
    try {
      // A name that opens after all is recorded without ending the test, so the remaining cases
      // still run; an exception other than Failure leaves the loop at once.
      File::open(c.name, c.mode);
      ADD_FAILURE() << c.name << " opened";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), c.kind) << c.name << ": " << f.what();
    }
  }
}

}  // namespace
}  // namespace vk::platform
