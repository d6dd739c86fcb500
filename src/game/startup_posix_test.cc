// The start-up's error trap and the door's way out, in child processes: every end is status 0,
// with the reason on standard error and in the debug log.
#include "game/startup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "caller/door_info_testing.h"
#include "common/failure.h"
#include "platform/console/console_testing.h"
#include "platform/file.h"
#include "support/temp_dir.h"

namespace vk::game {
namespace {

using caller::resetDoorInfo;
using vk::testing::pathExists;
using vk::testing::TempDir;

void failDeepInside(int depth) {
  if (depth == 0) throw Failure(FailureKind::readPastEnd, "deep");
  failDeepInside(depth - 1);
}

// A failure deep in the work abandons the rest of it and ends the door with status 0, its reason
// written to the debug log in the log's own layout (the title is not set yet here).
TEST(ErrorTrap, FailureDeepInsideEndsTheDoorWithItsReason) {
  TempDir dir;
  resetDoorInfo();  // no title, whichever tests ran before in this process
  vk::testing::writeFile("DEBUG.MUL", "an earlier line\r\n");
  EXPECT_EXIT(runUnderErrorTrap([] {
                failDeepInside(50);
                vk::testing::writeFile("after.txt", "ran on");
              }),
              ::testing::ExitedWithCode(0), "^vkarena: deep \\(in /[^\n]*\\)\n$");
  EXPECT_FALSE(pathExists("after.txt"));
  std::string log = vk::testing::readFile("DEBUG.MUL");
  EXPECT_TRUE(std::regex_match(log, std::regex("an earlier line\r\n"
                                               "deep   Date >\\d\\d-\\d\\d-\\d{4} "
                                               "\\d\\d:\\d\\d:\\d\\d\r\n")))
      << log;
}

TEST(ErrorTrap, MissingDropFileEndsThroughTheDebugLog) {
  struct Case {
    const char* file;
    bool empty;
    const char* message;
  } cases[] = {
      {"CHAIN.TXT", false, "CHAIN.TXT not found Error! Date >"},
      {"DOOR.SYS", true, "DOOR.SYS not found Error! (empty, and removed) Date >"},
      {"door32.sys", true, "DOOR32.SYS not found Error! (empty, and removed) Date >"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    if (c.empty) vk::testing::writeFile(c.file, "");
    resetDoorInfo();
    platform::resetConsole();
    // The message stands on the local screen, in the colour it was written in, as the door ends.
    static std::string expected;
    expected = std::string(c.message).substr(0, std::string(c.message).find(" Date"));
    static caller::DropFileChoice choice;
    choice = caller::chooseDropFile({c.file});
    EXPECT_EXIT(
        {
          std::atexit([] {
            for (int r = 1; r <= 25; ++r) {
              if (platform::screen().rowText(r).rfind(expected, 0) == 0) {
                if (platform::screen().cell(r, 1).fg != 7) std::_Exit(8);
                return;
              }
            }
            std::_Exit(7);
          });
          runUnderErrorTrap([] { takeDropFile(choice); });
        },
        ::testing::ExitedWithCode(0),
        "^vkarena: " + expected.substr(0, expected.find(" ")) +
            (c.empty ? " was empty, and is removed \\(in /[^\n]*\\)\n$" : " not found in /[^\n]*\n$"));
    EXPECT_EQ(vk::testing::readFile("DEBUG.MUL").substr(0, std::string(c.message).size()), c.message);
    EXPECT_EQ(vk::testing::readFile("DEBUG.MUL").find("  "), std::string::npos);  // as it stands
    EXPECT_FALSE(pathExists(c.file));  // the empty one is deleted
  }
}

// Whatever is thrown ends the door with status 0 and a line in the debug log of the node's
// directory: the exception's own words where it has some.
TEST(ErrorTrap, AnyExceptionIsTrapped) {
  TempDir dir;
  resetDoorInfo();
  EXPECT_EXIT(runUnderErrorTrap([] { throw std::bad_alloc(); }), ::testing::ExitedWithCode(0),
              "^vkarena: the door failed: std::bad_alloc \\(in /");
  EXPECT_EXIT(runUnderErrorTrap([] { throw 42; }), ::testing::ExitedWithCode(0),
              "^vkarena: the door failed \\(in /");
  std::string log = vk::testing::readFile("DEBUG.MUL");
  EXPECT_TRUE(std::regex_match(log, std::regex("the door failed: std::bad_alloc   Date >[-0-9 :]+\r\n"
                                               "the door failed   Date >[-0-9 :]+\r\n")))
      << log;
}

TEST(ErrorTrap, NormalEndAlsoLeavesThroughTheExit) {
  TempDir dir;
  EXPECT_EXIT(runUnderErrorTrap([] {
                platform::File f = platform::File::open("open.txt", platform::OpenMode::write);
                f.write("buffered");
                // Left open on purpose: the exit closes it, writing out what waits.
                static platform::File kept = std::move(f);
              }),
              ::testing::ExitedWithCode(0), "^$");
  EXPECT_EQ(vk::testing::readFile("open.txt"), "buffered");
}

TEST(ErrorTrap, FailureWhileEndingStillEndsWithStatusZero) {
  TempDir dir;
  EXPECT_EXIT(runUnderErrorTrap([] {
                // A disk that takes nothing more: the buffered bytes fail at the exit's close.
                signal(SIGXFSZ, SIG_IGN);
                rlimit limit{};
                setrlimit(RLIMIT_FSIZE, &limit);
                static platform::File full =
                    platform::File::open("full.txt", platform::OpenMode::write);
                full.write("cannot be written");
                throw Failure(FailureKind::overflow, "then a failure");
              }),
              ::testing::ExitedWithCode(0), "^$");
}

// The door binary itself: every way out is status 0.
TEST(DoorBinary, EndsWithStatusZero) {
  TempDir dir;
  const char* lines[] = {"", "DOOR.SYS", "chain.txt", "DORINFO1.DEF", "-tkw lib", "x y z"};
  for (const char* line : lines) {
    std::string cmd = std::string(VK_DOOR_BINARY) + " " + line + " </dev/null >out.txt 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << line;
    EXPECT_EQ(WEXITSTATUS(status), 0) << line;
  }
}

}  // namespace
}  // namespace vk::game
