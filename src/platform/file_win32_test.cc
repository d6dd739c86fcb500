// Files on Windows: names in any case, only plain files (never a device such as NUL or COM1),
// the one-step replacement that keeps the file's attributes, and the lock between doors.
#include "platform/file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/failure.h"
#include "support/temp_dir.h"

namespace vk::platform {
namespace {

using vk::testing::pathExists;
using vk::testing::readFile;
using vk::testing::TempDir;
using vk::testing::writeFile;

DWORD attributes(const char* name) { return GetFileAttributesA(name); }

// The names of the directory's entries that start with `prefix`.
std::vector<std::string> entriesStartingWith(const std::string& prefix) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE f = FindFirstFileA((prefix + "*").c_str(), &found);
  if (f == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileA(f, &found));
  FindClose(f);
  return names;
}

TEST(WindowsFiles, NamesInAnyCaseNeedNothing) {
  TempDir dir;
  CreateDirectoryA("Data", nullptr);
  writeFile("Data/Node3.Def", "abc");
  EXPECT_EQ(resolveDosName("DATA\\NODE3.DEF"), "DATA/NODE3.DEF");
  File r = File::open("DATA\\NODE3.DEF", OpenMode::read);
  EXPECT_EQ(r.readByte(), 'a');
  r.close();
  EXPECT_TRUE(fileExists("data/node3.def"));
  EXPECT_FALSE(fileExists("DATA"));
  EXPECT_TRUE(deleteFile("DATA/NODE3.DEF"));
  EXPECT_FALSE(pathExists("Data/Node3.Def"));
}

// A drop file the BBS names by its whole path (C:\mystic\temp1\door32.sys) is read from there,
// and one named from the drive's root from that drive's root: the place is taken before the door
// enters its node's directory.
TEST(WindowsFiles, PathsAreReadAsTheSystemReadsThem) {
  TempDir dir;
  std::string here = currentDirectory();
  ASSERT_GE(here.size(), 3u);
  std::string drive = here.substr(0, 2);
  struct Case {
    std::string path, absolute;
  } cases[] = {
      {"C:\\mystic\\temp1\\", "C:\\mystic\\temp1\\"},
      {"c:/sbbs/node1/", "c:\\sbbs\\node1\\"},
      {"\\\\server\\bbs\\", "\\\\server\\bbs\\"},
      {"\\temp\\", drive + "\\temp\\"},
      {"temp1\\", here + "\\temp1\\"},
      {"..\\node1\\", here.substr(0, here.find_last_of('\\')) + "\\node1\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(absolutePath(c.path), c.absolute) << c.path;
}

// A device's name is a device in every directory: NUL would swallow the record, COM1 would
// be the caller's modem. None of them is opened, written or replaced.
TEST(WindowsFiles, DeviceNamesAreNoPlainFiles) {
  TempDir dir;
  for (const char* name : {"NUL", "nul", "nul.def", "COM1", "com2.txt", "CON", "aux.dat", "LPT1", "PRN",
                           "sub\\NUL", "\\\\.\\COM1"}) {
    for (OpenMode mode : {OpenMode::read, OpenMode::write, OpenMode::append, OpenMode::readWrite}) {
      EXPECT_FALSE(File::tryOpen(name, mode).has_value()) << name;
    }
    try {
      File::open(name, OpenMode::write);
      ADD_FAILURE() << name << " opened";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::fileNotWritable) << name;
      EXPECT_NE(std::string(f.what()).find("is not a plain file"), std::string::npos) << f.what();
    }
    try {
      replaceWholeFile(name, "record");
      ADD_FAILURE() << name << " replaced";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::fileNotWritable) << name << ": " << f.what();
    }
    EXPECT_THROW(checkReplaceable(name), Failure) << name;
    std::string reason;
    EXPECT_FALSE(appendable(name, reason)) << name;
    EXPECT_FALSE(deleteFile(name)) << name;
  }
}

TEST(WindowsFiles, TheReplacementKeepsTheAttributesAndLeavesNothingBeside) {
  TempDir dir;
  writeFile("node3.def", "old record");
  ASSERT_TRUE(SetFileAttributesA("node3.def", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  writeFile(".node3.def.new-abc123", "left by a door that was killed");
  replaceWholeFile("NODE3.DEF", "new record");
  EXPECT_EQ(readFile("node3.def"), "new record");
  EXPECT_TRUE(attributes("node3.def") & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(entriesStartingWith(".node3.def.new-").empty());
  // A new one is made where none was.
  replaceWholeFile("fresh.def", "first");
  EXPECT_EQ(readFile("fresh.def"), "first");
}

TEST(WindowsFiles, AReadOnlyRecordIsRefusedAndKept) {
  TempDir dir;
  writeFile("node3.def", "kept");
  ASSERT_TRUE(SetFileAttributesA("node3.def", FILE_ATTRIBUTE_READONLY));
  EXPECT_THROW(checkReplaceable("node3.def"), Failure);
  try {
    replaceWholeFile("node3.def", "lost");
    ADD_FAILURE() << "replaced";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::fileNotWritable) << f.what();
  }
  EXPECT_EQ(readFile("node3.def"), "kept");
  EXPECT_TRUE(entriesStartingWith(".node3.def.new-").empty());
  SetFileAttributesA("node3.def", FILE_ATTRIBUTE_NORMAL);
}

// Doors that change one record at once each keep the others' changes.
TEST(WindowsFiles, UpdatesOneAfterTheOtherKeepEveryChange) {
  TempDir dir;
  writeFile("count.def", "0");
  std::vector<std::thread> doors;
  std::vector<std::string> failures(8);
  for (int d = 0; d < 8; ++d) {
    doors.emplace_back([&failures, d] {
      try {
        for (int i = 0; i < 10; ++i) {
          updateWholeFile("count.def", [] {
            File f = File::open("count.def", OpenMode::read);
            std::string text;
            for (int b = f.readByte(); b >= 0; b = f.readByte()) text += static_cast<char>(b);
            f.close();
            return std::to_string(std::stoi(text) + 1);
          });
        }
      } catch (const std::exception& e) {
        failures[static_cast<size_t>(d)] = e.what();
      }
    });
  }
  for (auto& t : doors) t.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
  EXPECT_EQ(readFile("count.def"), "80");
}

// Another program's lock on the record, as a parent game takes it (LockFileEx over the whole
// file) or another door does: the change waits, writes nothing meanwhile, builds on what the
// holder wrote once it lets go, and gives up at its bound with the file as it was.
TEST(WindowsFiles, AChangeWaitsForAnotherProgramsLock) {
  TempDir dir;
  writeFile("count.def", "5");
  HANDLE holder = CreateFileA("count.def", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  OVERLAPPED whole{};
  ASSERT_TRUE(LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole));
  auto plusOne = [] { return std::to_string(std::stoi(readFile("count.def")) + 1); };
  int looks = 0;
  try {
    updateWholeFile("count.def", plusOne, [&looks](long) { ++looks; }, 300);
    ADD_FAILURE() << "written while locked";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::fileLocked);
    EXPECT_STREQ(f.what(), "count.def stayed locked by another program for 0.3 seconds");
  }
  EXPECT_GT(looks, 5);
  UnlockFileEx(holder, 0, MAXDWORD, MAXDWORD, &whole);
  EXPECT_EQ(readFile("count.def"), "5");
  // Held again, changed by the holder and let go after a while.
  ASSERT_TRUE(LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole));
  std::thread parent([holder, &whole] {
    Sleep(200);
    DWORD n = 0;
    SetFilePointer(holder, 0, nullptr, FILE_BEGIN);
    WriteFile(holder, "7", 1, &n, nullptr);
    SetEndOfFile(holder);
    UnlockFileEx(holder, 0, MAXDWORD, MAXDWORD, &whole);
  });
  updateWholeFile("count.def", plusOne);
  parent.join();
  CloseHandle(holder);
  EXPECT_EQ(readFile("count.def"), "8");
  EXPECT_TRUE(entriesStartingWith(".count.def.new-").empty());
  // A program that has the record open for itself alone: waited for in slices as well, not in a
  // loop that spins.
  HANDLE alone = CreateFileA("count.def", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(alone, INVALID_HANDLE_VALUE);
  looks = 0;
  EXPECT_THROW(updateWholeFile("count.def", plusOne, [&looks](long) { ++looks; }, 300), Failure);
  CloseHandle(alone);
  EXPECT_LT(looks, 100);
  EXPECT_EQ(readFile("count.def"), "8");
}

TEST(WindowsFiles, AllByteValuesSurviveAndAppendsGoAtTheEnd) {
  TempDir dir;
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string big;
  for (int i = 0; i < 40; ++i) big += all;
  File w = File::open("bytes.bin", OpenMode::write);
  w.write(big);
  w.close();
  File a = File::open("BYTES.BIN", OpenMode::append);
  a.write("\r\n\x1a");
  a.close();
  EXPECT_EQ(readFile("bytes.bin"), big + "\r\n\x1a");
  File t = File::open("bytes.bin", OpenMode::write);
  t.close();
  EXPECT_EQ(readFile("bytes.bin"), "");
}

}  // namespace
}  // namespace vk::platform
