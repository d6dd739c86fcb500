// The unit tests look in no shared screen directory: where a test's node lacks a screen, a door
// installed on this machine (make install, or the package) never shows its own through. A test
// of the shared screens names a directory of its own.
#include <gtest/gtest.h>

#include "screen/ansi_file_testing.h"

namespace {

class NoSharedScreens : public ::testing::Environment {
 public:
  void SetUp() override { vk::screen::setSharedScreenDirForTesting(""); }
};

[[maybe_unused]] ::testing::Environment* const kNoSharedScreens =
    ::testing::AddGlobalTestEnvironment(new NoSharedScreens);

}  // namespace
