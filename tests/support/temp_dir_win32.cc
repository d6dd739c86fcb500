// The temporary directory of the tests on Windows (temp_dir.cc on POSIX systems).
#include "support/temp_dir.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace vk::testing {

TempDir::TempDir(bool enter) {
  std::random_device seed;
  std::mt19937 random(seed() ^ GetCurrentProcessId());
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
    std::filesystem::path p = base / ("vkarena-test-" + std::to_string(random() % 100000000));
    if (CreateDirectoryW(p.wstring().c_str(), nullptr)) path_ = p.string();
  }
  if (path_.empty()) throw std::runtime_error("no temporary directory");
  if (!enter) return;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
  // Read-only files that a test left behind go too.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
    SetFileAttributesW(e.path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::at(std::string_view name) const { return path_ + "/" + std::string(name); }

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool pathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found &&
         !ec;
}

}  // namespace vk::testing
