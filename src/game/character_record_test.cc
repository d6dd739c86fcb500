#include "game/character_record.h"

#include <gtest/gtest.h>
#include <functional>
#include <sys/wait.h>
#include <grp.h>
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
      {"blanks and tabs after", 6, "15 \t", true, 15},
      {"tabs and blanks after", 6, "15\t \t", true, 15},
      {"tabs and blanks around", 10, "\t 4000 \t ", true, 4000},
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

// A text the parent game wrote between double quotes, blanks at its ends, is written back so
// that it reads the same: the record read, written and read again is the same record.
TEST(RecordFile, QuotedTextsReadBackTheSame) {
  TempDir dir;
  auto lines = sampleLines();
  lines[0] = "\"  Nightjar \"";
  lines[2] = "\"\tSellsword\"";
  lines[15] = "\"Voss,  Aldric  \"";
  lines[24] = "\" \"";
  writeFile("node3.def", join(lines));
  CharacterRecord r = readCharacterRecord("node3.def");
  EXPECT_EQ(r.item01, "  Nightjar ");
  writeCharacterRecord("node3.def", r);
  CharacterRecord again = readCharacterRecord("node3.def");
  EXPECT_EQ(again.item01, "  Nightjar ");
  EXPECT_EQ(again.item03, "\tSellsword");
  EXPECT_EQ(again.item16, "Voss,  Aldric  ");
  EXPECT_EQ(again.item25, " ");
  EXPECT_EQ(again.item18, "Longsword");
  EXPECT_EQ(readFile("node3.def").find("\r\nLongsword\r\n") != std::string::npos, true);  // as it was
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
  (void)!symlink("game/node3.def", "node3.def");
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

// The record written back by a door that runs as someone else than the parent game: each way
// keeps the record's owner, group, mode and links, and where the write cannot be done at all the
// old record stays as it was. The write runs in a child process as the user the case names.
TEST(RecordFile, WriteBackKeepsOwnerLinksAndHome) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play the parent game's and the door's users";
  constexpr uid_t kGame = 4100, kDoor = 4200;  // the parent game's user (and group), the door's
  struct Case {
    const char* name;
    std::function<void()> prepare;  // in the directory, as root
    uid_t uid;
    std::vector<gid_t> groups;
    bool written;
    bool sameFile;     // the old inode kept (rewritten in place) rather than replaced
    mode_t mode;
    bool dirWritable;  // for the door: the leftover of an earlier run can be cleared
    bool promised = true;  // the check before the duel finds the record can be written back
  } cases[] = {
      {"the door owns its record: one step", [] {}, 0, {}, true, false, 0644, true},
      {"another user of the record's group: in place",
       [] {
         (void)!chown(".", kGame, kGame);
         chmod(".", 0775);
         (void)!chown("node3.def", kGame, kGame);
         chmod("node3.def", 0664);
       },
       kDoor, {kGame}, true, true, 0664, true},
      {"a directory the door may not write: in place",
       [] {
         chmod("node3.def", 0666);
         chmod(".", 0555);
       },
       kDoor, {}, true, true, 0666, false},
      {"a record with another hard link: in place", [] { (void)!link("node3.def", "copy.def"); }, 0, {},
       true, true, 0644, true},
      {"neither the record nor its directory writable",
       [] {
         chmod("node3.def", 0644);
         chmod(".", 0555);
       },
       kDoor, {}, false, true, 0644, false, false},
      {"a disk that is full", [] {}, 0, {}, false, true, 0644, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    std::string old = join(sampleLines());
    writeFile("node3.def", old);
    chmod("node3.def", 0644);
    writeFile(".node3.def.new-Ab12Cd", "left by a door killed while writing");
    c.prepare();
    struct stat before;
    stat("node3.def", &before);
    pid_t pid = fork();
    if (pid == 0) {
      if (!c.groups.empty() && setgroups(c.groups.size(), c.groups.data()) != 0) _exit(3);
      if (c.uid != 0 && (setgid(c.uid) != 0 || setuid(c.uid) != 0)) _exit(3);
      if (std::string(c.name) == "a disk that is full") limitFileSize(100);
      CharacterRecord r = readCharacterRecord("node3.def");
      r.rewardTotal = 999;
      int promised = 0;
      try {
        checkRecordWritable("node3.def");
      } catch (const Failure& f) {
        promised = f.kind() == FailureKind::fileNotWritable ? 20 : 40;
      }
      try {
        writeCharacterRecord("node3.def", r);
      } catch (const Failure& f) {
        _exit(promised + (f.kind() == FailureKind::fileNotWritable ? 10 : 11));
      }
      _exit(promised);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    chmod(dir.path().c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), (c.written ? 0 : 10) + (c.promised ? 0 : 20)) << c.name;
    struct stat after;
    stat("node3.def", &after);
    EXPECT_EQ(readCharacterRecord("node3.def").rewardTotal, c.written ? 999 : 3000) << c.name;
    if (c.written) {
      EXPECT_EQ(readFile("node3.def").size(), old.size() - 1) << c.name;  // no old tail left
    }
    EXPECT_EQ(after.st_ino == before.st_ino, c.sameFile) << c.name;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
    EXPECT_EQ(after.st_gid, before.st_gid) << c.name;
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(after.st_nlink, before.st_nlink) << c.name;
    if (before.st_nlink > 1) {
      EXPECT_EQ(readFile("copy.def"), readFile("node3.def")) << c.name;
    }
    // Nothing new is left beside it; where the directory could be written, the leftover of an
    // earlier run is gone as well.
    EXPECT_EQ(vk::testing::pathExists(".node3.def.new-Ab12Cd"), !c.dirWritable) << c.name;
    EXPECT_EQ(std::system("test $(ls -A | grep -c new-) -le 1"), 0) << c.name;
  }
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

// Many doors that win at once on one record (one character on many nodes): each adds its reward
// to the record as the others left it, in one step or rewritten in place alike; and a change
// the parent game made meanwhile stays.
TEST(RecordFile, RewardsAddUpWhenDoorsWriteAtOnce) {
  for (bool inPlace : {false, true}) {
    TempDir dir;
    writeFile("node3.def", join(sampleLines()));
    if (inPlace) {
      ASSERT_EQ(link("node3.def", "other-name.def"), 0);  // a second name keeps it in place
    }
    CharacterRecord before = readCharacterRecord("node3.def");
    constexpr int kDoors = 20;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> doors;
    for (int i = 0; i < kDoors; ++i) {
      pid_t pid = fork();
      if (pid == 0) {
        close(go[1]);
        char b;
        if (read(go[0], &b, 1) != 0) _exit(3);  // all start together when the pipe closes
        usleep(static_cast<useconds_t>(i % 8) * 150);  // some while others are writing already
        try {
          addReward("node3.def", 1000);
        } catch (const Failure&) {
          _exit(10);
        }
        _exit(0);
      }
      doors.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    for (pid_t pid : doors) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << inPlace;
    }
    CharacterRecord after = readCharacterRecord("node3.def");
    EXPECT_EQ(after.rewardTotal, before.rewardTotal + kDoors * 1000) << inPlace;
    after.rewardTotal = before.rewardTotal;
    EXPECT_TRUE(after == before) << inPlace;  // nothing else changed
    // The parent game's own change between the read and the write-back stays.
    CharacterRecord parents = before;
    parents.item01 = "renamed by the parent game";
    writeCharacterRecord("node3.def", parents);
    addReward("node3.def", 1000);
    EXPECT_EQ(readCharacterRecord("node3.def").item01, "renamed by the parent game") << inPlace;
    EXPECT_EQ(readCharacterRecord("node3.def").rewardTotal, before.rewardTotal + 1000) << inPlace;
  }
}

}  // namespace
}  // namespace vk::game
