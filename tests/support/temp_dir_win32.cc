#include "support/temp_dir_system.h"

#include <windows.h>

#include <filesystem>
#include <random>
#include <stdexcept>

namespace vk::testing::system {

std::string makeTemporaryDirectory() {
  std::random_device seed;
  std::mt19937 random(seed() ^ GetCurrentProcessId());
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int tries = 0; tries < 100; ++tries) {
    std::filesystem::path p = base / ("vkarena-test-" + std::to_string(random() % 100000000));
    if (CreateDirectoryW(p.wstring().c_str(), nullptr)) return p.string();
  }
  throw std::runtime_error("no temporary directory");
}

void makeRemovable(const std::string& path) {
  // Read-only files that a test left behind go too.
  std::error_code ec;
  for (auto& e : std::filesystem::recursive_directory_iterator(path, ec)) {
    SetFileAttributesW(e.path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace vk::testing::system
