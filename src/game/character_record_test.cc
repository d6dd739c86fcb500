#include "game/character_record.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/failure.h"
#include "support/temp_dir.h"

namespace vk::game {
namespace {

using vk::testing::readFile;
using vk::testing::TempDir;
using vk::testing::writeFile;

// A record as a parent game might write it, line by line.
std::vector<std::string> sampleLines() {
  return {"Nightjar", " 125400 ", "Sellsword of Dunmarrow", " 7 ", " 14 ", " 100 ", " 12 ",
          " 9 ", " 5400 ", " 3000 ", " 18250 ", " 3 ", " 2 ", " 1 ", " 0 ", "Voss, Aldric",
          " 5 ", "Longsword", " 8 ", "Chainmail", "", "North Tower", "-2 ", " 99 ",
          "Born under the red moon"};
}

std::string join(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

TEST(RecordFile, NamedByNodeDat) {
  struct Case {
    std::string nodeDat;
    const char* name;
  } cases[] = {
      {"node7.def\r\n", "node7.def"},
      {"\r\nother.def\r\n", "node3.def"},  // an empty first line: the default
      {" C:\\GAME\\NODE3.DEF  \r\n", "C:\\GAME\\NODE3.DEF"},
      {"data/rec.def", "data/rec.def"},
      {"a.def,b.def\r\n", "a.def"},  // read as the item rules say
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile("node.dat", c.nodeDat);
    EXPECT_EQ(findRecordFile(), c.name) << c.nodeDat;
  }
  for (const char* bad : {"", "   "}) {
    TempDir dir;
    writeFile("NODE.DAT", bad);
    EXPECT_THROW(findRecordFile(), Failure) << "'" << bad << "'";
  }
  TempDir dir;
  EXPECT_THROW(findRecordFile(), Failure);
}

TEST(RecordFile, ReadsEveryItemAtItsWidth) {
  TempDir dir;
  writeFile("node3.def", join(sampleLines()));
  CharacterRecord r = readCharacterRecord("NODE3.DEF");
  EXPECT_EQ(r.item01, "Nightjar");
  EXPECT_EQ(r.item02, 125400);
  EXPECT_EQ(r.hitPoints, 100);
  EXPECT_EQ(r.rewardTotal, 3000);
  EXPECT_EQ(r.item16, "Voss, Aldric");  // a comma does not end a record line
  EXPECT_EQ(r.item21, "");
  EXPECT_EQ(r.item23, -2);
  EXPECT_EQ(r.item25, "Born under the red moon");
}

TEST(RecordFile, WrittenAndReadAgainGivesTheSameValues) {
  TempDir dir;
  writeFile("node3.def", join(sampleLines()));
  CharacterRecord r = readCharacterRecord("node3.def");
  r.rewardTotal = 2147483647;
  r.item04 = -32768;
  r.item03 = "\xB0\xB1 code page 437 \xDB";
  writeCharacterRecord("node3.def", r);
  EXPECT_EQ(readCharacterRecord("node3.def"), r);
  std::string written = readFile("node3.def");
  EXPECT_EQ(written.substr(0, 20), "Nightjar\r\n 125400 \r\n");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 25);
}

TEST(RecordFile, LineRules) {
  struct Case {
    const char* name;
    int line;
    std::string text;
    bool ok;
    int32_t value;  // of line 6 (16-bit) or line 10 (32-bit)
  } cases[] = {
      {"half to even down", 6, "12.5", true, 12},
      {"half to even up", 6, "13.5", true, 14},
      {"lowest 16-bit", 6, "-32768", true, -32768},
      {"16-bit overflow", 6, "32768", false, 0},
      {"empty line is 0", 6, "", true, 0},
      {"blanks only is 0", 6, "   ", true, 0},
      {"exponent", 10, "1.5E3", true, 1500},
      {"32-bit overflow", 10, "2147483648", false, 0},
      {"forty digits", 10, std::string(40, '9'), false, 0},
      {"a word after the number", 6, "15 gold", false, 0},
      {"not a number", 6, "lots", false, 0},
      {"comma in a number line", 10, "1,000", false, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto lines = sampleLines();
    lines[static_cast<size_t>(c.line - 1)] = c.text;
    writeFile("node3.def", join(lines));
    if (!c.ok) {
      EXPECT_THROW(readCharacterRecord("node3.def"), Failure) << c.name;
      continue;
    }
    CharacterRecord r = readCharacterRecord("node3.def");
    EXPECT_EQ(c.line == 6 ? r.hitPoints : r.rewardTotal, c.value) << c.name;
  }
}

TEST(RecordFile, TextLinesLoseOnlyTheirOuterBlanks) {
  TempDir dir;
  auto lines = sampleLines();
  lines[0] = "   Vera   ";
  lines[2] = "\"Iron, Gate\"";
  lines[17] = std::string("Long\0sword", 10);
  writeFile("node3.def", join(lines));
  CharacterRecord r = readCharacterRecord("node3.def");
  EXPECT_EQ(r.item01, "Vera");
  EXPECT_EQ(r.item03, "Iron, Gate");
  EXPECT_EQ(r.item18, "Longsword");
}

TEST(RecordFile, ShortFilesFailAndAreLeftAlone) {
  std::string full = join(sampleLines());
  TempDir dir;
  // Every cut short of the 25th line fails; the file is never touched.
  size_t lastLineStart = full.rfind("Born");
  for (size_t len = 0; len < lastLineStart; len += 7) {
    std::string cut = full.substr(0, len);
    writeFile("node3.def", cut);
    EXPECT_THROW(readCharacterRecord("node3.def"), Failure) << len;
    EXPECT_EQ(readFile("node3.def"), cut);
  }
  // The 25th line without its CR LF reads in full.
  writeFile("node3.def", full.substr(0, full.size() - 2));
  EXPECT_EQ(readCharacterRecord("node3.def").item25, "Born under the red moon");
  // Lines past the 25th are not read.
  writeFile("node3.def", full + "extra\r\n");
  EXPECT_EQ(readCharacterRecord("node3.def").item25, "Born under the red moon");
  // A byte 26 ends the data.
  writeFile("node3.def", full.substr(0, lastLineStart) + "\x1A" "Born\r\n");
  EXPECT_THROW(readCharacterRecord("node3.def"), Failure);
  // Lone line feeds are no line ends in an item file.
  writeFile("node3.def", join(sampleLines(), "\n"));
  EXPECT_THROW(readCharacterRecord("node3.def"), Failure);
  EXPECT_THROW(readCharacterRecord("missing.def"), Failure);
}

TEST(RecordFile, WritingKeepsPermissionsAndFollowsLinks) {
  TempDir dir;
  mkdir("game", 0755);
  writeFile("game/node3.def", join(sampleLines()));
  chmod("game/node3.def", 0640);
  symlink("game/node3.def", "node3.def");
  CharacterRecord r = readCharacterRecord("node3.def");
  r.rewardTotal = 4000;
  writeCharacterRecord("node3.def", r);
  struct stat st;
  lstat("node3.def", &st);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  stat("game/node3.def", &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(readCharacterRecord("game/node3.def").rewardTotal, 4000);
  // Nothing is left beside it.
  EXPECT_EQ(std::system("test $(ls -A game | wc -l) -eq 1"), 0);
}

void limitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

// A write that cannot finish leaves the old record as it was. Run without root's privileges,
// for which a read-only directory is no obstacle.
TEST(RecordFile, FailedWriteLeavesTheOldRecord) {
  TempDir dir;
  std::string old = join(sampleLines());
  writeFile("node3.def", old);
  chmod("node3.def", 0666);
  chmod(dir.path().c_str(), 0555);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        CharacterRecord r = readCharacterRecord("node3.def");
        r.rewardTotal = 999;
        try {
          writeCharacterRecord("node3.def", r);
        } catch (const Failure&) {
          _exit(0);
        }
        _exit(1);
      },
      ::testing::ExitedWithCode(0), "");
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(readFile("node3.def"), old);

  // A full disk: the new version cannot be written out (a file-size limit stands in for it).
  EXPECT_EXIT(
      {
        limitFileSize(100);
        CharacterRecord r = readCharacterRecord("node3.def");
        try {
          writeCharacterRecord("node3.def", r);
        } catch (const Failure&) {
          _exit(0);
        }
        _exit(1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile("node3.def"), old);
  EXPECT_EQ(std::system("test $(ls -A | wc -l) -eq 1"), 0);  // no new version left behind
}

TEST(RecordFile, OnlyAPlainFileIsReplaced) {
  TempDir dir;
  writeFile("node3.def", join(sampleLines()));
  CharacterRecord r = readCharacterRecord("node3.def");
  mkdir("adir", 0755);
  EXPECT_THROW(writeCharacterRecord("adir", r), Failure);
  EXPECT_THROW(writeCharacterRecord("/dev/null", r), Failure);
  EXPECT_TRUE(vk::testing::pathExists("adir"));
}

}  // namespace
}  // namespace vk::game
