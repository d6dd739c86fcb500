#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/failure.h"
#include "support/temp_dir.h"

namespace vk::platform {
namespace {

using vk::testing::pathExists;
using vk::testing::readFile;
using vk::testing::TempDir;
using vk::testing::writeFile;

TEST(ResolveDosName, FindsEntriesWhateverTheirCase) {
  TempDir dir;
  mkdir("Data", 0755);
  writeFile("door.sys", "x");
  writeFile("Data/Node3.Def", "x");
  writeFile("DEBUG.MUL", "x");
  writeFile("Both.txt", "x");
  writeFile("BOTH.TXT", "x");
  writeFile("both.TXT", "x");
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"DOOR.SYS", "door.sys"},
      {"door.sys", "door.sys"},
      {"DATA\\NODE3.DEF", "Data/Node3.Def"},
      {"data/node3.def", "Data/Node3.Def"},
      {"./DATA/NODE3.DEF", "./Data/Node3.Def"},
      {"debug.mul", "DEBUG.MUL"},
      {"BOTH.TXT", "BOTH.TXT"},        // an exact match wins
      {"both.txt", "both.txt"},        // several that differ in case: as given
      {"NEW.DEF", "NEW.DEF"},          // nothing there: as given
      {"NEWDIR\\X.DEF", "NEWDIR/X.DEF"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveDosName(c.name), c.path) << c.name;
  std::string abs = dir.path() + "/DATA/node3.DEF";
  EXPECT_EQ(resolveDosName(abs), dir.path() + "/Data/Node3.Def");
}

TEST(File, ReadsAndWritesThroughDosNames) {
  TempDir dir;
  writeFile("node.dat", "abc");
  File r = File::open("NODE.DAT", OpenMode::read);
  EXPECT_EQ(r.length(), 3);
  EXPECT_EQ(r.readByte(), 'a');
  EXPECT_EQ(r.peekByte(), 'b');
  EXPECT_EQ(r.readByte(), 'b');
  EXPECT_EQ(r.readByte(), 'c');
  EXPECT_EQ(r.readByte(), -1);
  r.close();

  File w = File::open("NEW.DEF", OpenMode::write);
  w.write("hello");
  w.close();
  EXPECT_EQ(readFile("NEW.DEF"), "hello");

  File a = File::open("new.def", OpenMode::append);
  a.write(" there");
  a.close();
  EXPECT_EQ(readFile("NEW.DEF"), "hello there");

  File t = File::open("new.def", OpenMode::write);
  t.close();
  EXPECT_EQ(readFile("NEW.DEF"), "");
}

TEST(File, AllByteValuesSurvive) {
  TempDir dir;
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string big;
  for (int i = 0; i < 200; ++i) big += all;  // larger than one read chunk
  writeFile("bytes.bin", big);
  File r = File::open("bytes.bin", OpenMode::read);
  std::string got;
  for (int b = r.readByte(); b >= 0; b = r.readByte()) got += static_cast<char>(b);
  EXPECT_EQ(got, big);
}

TEST(File, OpenFailuresSayWhy) {
  TempDir dir;
  mkdir("sub", 0755);
  struct Case {
    const char* name;
    OpenMode mode;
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
      File::open(c.name, c.mode);
      ADD_FAILURE() << c.name << " opened";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), c.kind) << c.name << ": " << f.what();
    }
  }
  EXPECT_THROW(File::open(std::string("a\0b", 3), OpenMode::write), Failure);
  EXPECT_FALSE(File::tryOpen("missing.def", OpenMode::read).has_value());
}

TEST(File, WriteFailureIsReported) {
  File f = File::open("/dev/full", OpenMode::write);
  f.write("x");
  EXPECT_THROW(f.close(), Failure);
  EXPECT_FALSE(f.isOpen());
}

TEST(File, CloseAllFilesClosesAndWritesOut) {
  TempDir dir;
  File a = File::open("a.txt", OpenMode::write);
  File b = File::open("b.txt", OpenMode::write);
  File full = File::open("/dev/full", OpenMode::write);
  a.write("one");
  b.write("two");
  full.write("lost");
  File moved = std::move(b);
  closeAllFiles();  // the failing one does not stop the others
  EXPECT_FALSE(a.isOpen());
  EXPECT_FALSE(moved.isOpen());
  EXPECT_FALSE(full.isOpen());
  EXPECT_EQ(readFile("a.txt"), "one");
  EXPECT_EQ(readFile("b.txt"), "two");
}

TEST(File, DeleteAndExistByDosName) {
  TempDir dir;
  writeFile("chain.txt", "x");
  EXPECT_TRUE(fileExists("CHAIN.TXT"));
  EXPECT_TRUE(deleteFile("CHAIN.TXT"));
  EXPECT_FALSE(pathExists("chain.txt"));
  EXPECT_FALSE(deleteFile("CHAIN.TXT"));
}

}  // namespace
}  // namespace vk::platform
