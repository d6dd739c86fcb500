// The record file on POSIX systems: its owner, group, mode and links kept by the write-back,
// a disk that is full, and many doors writing back at once, each a process of its own.
#include "game/character_record.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "support/sample_record.h"
#include "support/temp_dir.h"

namespace vk::game {
namespace {

using vk::testing::join;
using vk::testing::readFile;
using vk::testing::sampleLines;
using vk::testing::TempDir;
using vk::testing::writeFile;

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
