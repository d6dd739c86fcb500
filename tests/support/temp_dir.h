// A fresh directory for a test, made the current directory while the test runs: the door works
// on files in its current directory.
#pragma once

#include <string>
#include <string_view>

namespace vk::testing {

class TempDir {
 public:
  /// With `enter` the directory is the current one until the end of the test; without, it is
  /// only made (for tests that run many doors at once, each in a directory of its own).
  explicit TempDir(bool enter = true);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// `name` inside the directory.
  std::string at(std::string_view name) const;

 private:
  std::string path_;
  std::string previous_;  // empty when the directory was not entered
};

/// Writes `bytes` to `path`, replacing it.
void writeFile(const std::string& path, std::string_view bytes);
/// The bytes of `path`; empty when it cannot be read.
std::string readFile(const std::string& path);
bool pathExists(const std::string& path);

}  // namespace vk::testing
