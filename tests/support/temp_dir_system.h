// What the tests' temporary directory needs of each system (temp_dir_posix.cc,
// temp_dir_win32.cc); the directory itself is temp_dir.cc, the same on every system.
#pragma once

#include <string>

namespace vk::testing::system {

/// A new directory of the tests' own under the system's temporary directory.
std::string makeTemporaryDirectory();

/// What a test made unremovable under `path` removable again: a directory it took write
/// permission from, a file it marked read-only.
void makeRemovable(const std::string& path);

}  // namespace vk::testing::system
