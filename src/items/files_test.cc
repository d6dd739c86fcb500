#include "items/files.h"

#include <gtest/gtest.h>

#include <filesystem>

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
  EXPECT_TRUE(fileHasData("x.ans"));
  EXPECT_EQ(readFile("x.ans"), "A");
}

TEST(FileHasData, DirectoryIsNoFile) {
  TempDir dir;
  std::filesystem::create_directory("sub");
  EXPECT_FALSE(fileHasData("sub"));
  EXPECT_TRUE(pathExists("sub"));
}

}  // namespace
}  // namespace vk::items
