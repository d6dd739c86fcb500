#include "support/temp_dir_system.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

namespace vk::testing::system {

std::string makeTemporaryDirectory() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vkarena-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  return tmpl;
}

void makeRemovable(const std::string& path) {
  // Write permission a test took away given back, so that the tree can go.
  std::error_code ec;
  for (auto& e : std::filesystem::recursive_directory_iterator(path, ec)) {
    if (e.is_directory(ec)) chmod(e.path().c_str(), 0755);
  }
  chmod(path.c_str(), 0755);
}

}  // namespace vk::testing::system
