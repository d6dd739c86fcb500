// The sysop's side of the door binary: the last screen stays on the terminal after every kind of
// end, failures say why on the screen and in DEBUG.MUL, a door without a terminal says so, and
// --help and --version answer without starting a game.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/door_harness.h"
#include "support/drop_files.h"

namespace {

using vk::testing::DoorNode;
using vk::testing::Drop;
using vk::testing::readFile;
using vk::testing::writeFile;
using Clock = std::chrono::steady_clock;

const std::string kTitle = "VORTEX KEEP ARENA!!!";

// Whether any of the door's last 25 rows on the sysop's terminal holds `text`.
bool finalScreenShows(const DoorNode& node, const std::string& text) {
  for (int r = 1; r <= 25; ++r) {
    if (node.finalSysopRow(r).find(text) != std::string::npos) return true;
  }
  return false;
}

// Whether the caller's status line is still on the door's last screen (on row 25, or come up
// under the last row that shows anything).
bool statusLineShown(const DoorNode& node) {
  for (int r = 1; r <= 25; ++r) {
    if (node.finalSysopRow(r).rfind("Vera Castellan \xE2\x94\x82", 0) == 0) return true;
  }
  return false;
}

// Whether `text` is still in sight on an 80 x 25 terminal once the shell's prompt and a command
// after it have come below the door's last screen; `atRowStart`: at the start of a row, as the
// door's own line, not within the line on standard error.
bool inSightAfterTheEnd(const DoorNode& node, const std::string& text, bool atRowStart = false) {
  auto vt = node.sysopScreen();
  vt->feed("$ true\r\n$ ");
  for (int r = 1; r <= 25; ++r) {
    size_t at = vt->rowText(r).find(text);
    if (at != std::string::npos && (at == 0 || !atRowStart)) return true;
  }
  return false;
}

// The longest line of `text`, in characters: what must fit an 80-column terminal unwrapped.
size_t widestLine(const std::string& text) {
  size_t widest = 0, width = 0;
  for (char b : text) {
    if (b == '\n') {
      width = 0;
    } else if ((static_cast<unsigned char>(b) & 0xC0) != 0x80) {
      widest = std::max(widest, ++width);
    }
  }
  return widest;
}

std::string cutAfterLine(const std::string& text, int lines) {
  size_t at = 0;
  for (int i = 0; i < lines; ++i) at = text.find('\n', at) + 1;
  return text.substr(0, at);
}

// [SECTION] The last screen stays

struct EndCase {
  const char* name;
  std::function<void(DoorNode&)> prepare;  // before the start
  std::function<void(DoorNode&)> act;      // after the start, until the door is ending
  std::string shown;                       // text on the last screen
  bool statusRowStays;                     // the status line is still shown
};

std::vector<EndCase> endCases() {
  auto setDoorSysLine = [](int n, const std::string& value) {
    return [n, value](DoorNode& node) {
      auto lines = vk::testing::doorSysLines();
      lines[static_cast<size_t>(n - 1)] = value;
      writeFile(node.dir.at("DOOR.SYS"), vk::testing::joinLines(lines));
    };
  };
  auto nothing = [](DoorNode&) {};
  return {
      {"a missing drop file", [](DoorNode& n) { unlink(n.dir.at("DOOR.SYS").c_str()); }, nothing,
       "DOOR.SYS not found Error!", false},
      {"an unsupported speed", setDoorSysLine(5, "600"), nothing, "Error Initializing Port!",
       false},
      {"the credit banner", [](DoorNode& n) { n.arguments = {"-TKW", "LIB"}; }, nothing,
       "vkarena line kit", false},
      {"a caller who hangs up", nothing,
       [](DoorNode& n) {
         ASSERT_TRUE(n.waitFor("Press A Key"));
         n.line.hangUp();
       },
       "(**CARRIER DROPPED**)", true},
      {"a won fight", nothing,
       [](DoorNode& n) {
         ASSERT_TRUE(n.enterArena());
         bool on = true;
         for (int i = 0; i < 12 && on; ++i) on = n.pass('4');
         for (int i = 0; i < 150 && on; ++i) on = n.pass('a');
         ASSERT_FALSE(on);
         ASSERT_TRUE(n.waitFor("1000 points of glory"));
         for (int i = 0; i < 2 && n.waitFor("\xB0\xB1\xB2\xDB Press A Key", 1500); ++i) n.press(" ");
       },
       "1000 points of glory", false},
  };
}

// Whatever way the door ends, the sysop's terminal keeps its last screen, seen through a
// terminal that honours the alternate screen, on everything the door wrote up to its exit.
TEST(SysopEndToEnd, TheLastScreenStaysAfterEveryEnd) {
  for (const EndCase& c : endCases()) {
    DoorNode node(Drop::doorSys, 10);
    c.prepare(node);
    node.start();
    c.act(node);
    EXPECT_EQ(node.door.wait(5000), 0) << c.name;
    EXPECT_TRUE(finalScreenShows(node, c.shown)) << c.name;
    EXPECT_EQ(statusLineShown(node), c.statusRowStays) << c.name;
    EXPECT_EQ(node.sysopScreen()->cursorColumn(), 1) << c.name;  // the shell's prompt goes below the screen
    EXPECT_TRUE(inSightAfterTheEnd(node, c.shown)) << c.name;
    EXPECT_TRUE(node.door.modesRestored()) << c.name;
  }
}

// [SECTION] Failures say why

struct FailureCase {
  const char* name;
  const char* file;
  std::function<std::string(const std::string&)> change;  // the file's new bytes from the old
  bool remove;
  std::string reason;
  bool titled;  // the failure came after the start-up set the title (and drew the status line)
};

std::vector<FailureCase> failureCases() {
  auto same = [](const std::string& s) { return s; };
  auto replaceLine = [](int n, const std::string& value) {
    return [n, value](const std::string& s) {
      size_t at = 0;
      for (int i = 1; i < n; ++i) at = s.find('\n', at) + 1;
      return s.substr(0, at) + value + s.substr(s.find('\r', at));
    };
  };
  return {
      {"node.dat missing", "node.dat", same, true, "node.dat not found", true},
      {"node.dat empty", "node.dat", [](const std::string&) { return std::string(); }, false,
       "node.dat is empty", true},
      {"the record missing", "node3.def", same, true, "node3.def not found", true},
      {"the record cut short", "node3.def", [](const std::string& s) { return cutAfterLine(s, 5); },
       false, "node3.def ends before line 6", true},
      {"hit points too large", "node3.def", replaceLine(6, " 99999 "), false,
       "node3.def line 6 holds a number too large for its field", true},
      {"hit points no number", "node3.def", replaceLine(6, "lots"), false,
       "node3.def line 6 holds no number", true},
      {"DOOR.SYS cut short", "DOOR.SYS", [](const std::string& s) { return cutAfterLine(s, 10); },
       false, "DOOR.SYS ends before line 11", false},
      {"a speed too large", "DOOR.SYS", replaceLine(2, "99999999999"), false,
       "DOOR.SYS line 2 holds a number too large for its field", false},
  };
}

TEST(SysopEndToEnd, FailuresSayWhyOnTheScreenAndInTheLog) {
  for (const FailureCase& c : failureCases()) {
    DoorNode node(Drop::doorSys, 10);
    std::string path = node.dir.at(c.file);
    if (c.remove) {
      unlink(path.c_str());
    } else {
      writeFile(path, c.change(readFile(path)));
    }
    node.start();
    EXPECT_EQ(node.door.wait(3000), 0) << c.name;
    std::string log = readFile(node.dir.at("DEBUG.MUL"));
    std::string expected = c.reason + "  " + (c.titled ? kTitle : "") + " Date >";
    EXPECT_TRUE(std::regex_match(log, std::regex(std::regex_replace(expected, std::regex(R"([.()*+?])"), R"(\$&)") +
                                                 R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d\r\n)")))
        << c.name << ": " << log;
    EXPECT_TRUE(finalScreenShows(node, c.reason)) << c.name;
    EXPECT_TRUE(inSightAfterTheEnd(node, c.reason, /*atRowStart=*/true)) << c.name;
    EXPECT_EQ(statusLineShown(node), c.titled) << c.name;
    // Once more below the last screen, in sight after the end, with the directory it ran in.
    std::string word = "vkarena: " + c.reason + (c.reason.ends_with(" not found") ? " in " : " (in ") +
                       node.dir.path() + (c.reason.ends_with(" not found") ? "" : ")");
    EXPECT_EQ(node.sysopLastWord(), word) << c.name;
    if (c.file != std::string("node3.def")) {
      EXPECT_EQ(node.record(), node.recordBefore) << c.name;
    }
  }
}

// A line that cannot be used: the reason stands under "Error Initializing Port!" and once more
// below the last screen, not in the debug log alone.
TEST(SysopEndToEnd, LineFailuresSayWhyUnderTheLine) {
  struct Case {
    const char* name;
    std::function<void(DoorNode&, vk::testing::SpawnLimits&)> prepare;
    std::string reason;  // with DIR for the node's directory
  } cases[] = {
      {"an unsupported speed",
       [](DoorNode& n, vk::testing::SpawnLimits&) {
         auto lines = vk::testing::doorSysLines();
         lines[4] = "600";
         writeFile(n.dir.at("DOOR.SYS"), vk::testing::joinLines(lines));
       },
       "the drop file's speed of 600 bit/s is none the serial line opens at (300 to 115200)"},
      {"a device that is not there",
       [](DoorNode& n, vk::testing::SpawnLimits&) {
         unlink(n.dir.at("COM2").c_str());
         (void)!symlink("/dev/ttyNOSUCH", n.dir.at("COM2").c_str());
       },
       "the line cannot be opened: COM2 (No such file or directory)"},
      {"a device the door may not open",
       [](DoorNode& n, vk::testing::SpawnLimits& limits) {
         limits.uid = vk::testing::boundUser();
         chmod(n.line.linePath().c_str(), 0);
         chmod(n.dir.path().c_str(), 0777);
       },
       "the line cannot be opened: COM2 (Permission denied)"},
      {"a bridge that does not answer",
       [](DoorNode& n, vk::testing::SpawnLimits&) { n.arguments = {"--connect", "127.0.0.1:1", "DOOR.SYS"}; },
       "the line cannot be opened: 127.0.0.1:1 (Connection refused)"},
      {"a socket's path where nothing listens",
       [](DoorNode& n, vk::testing::SpawnLimits&) { n.arguments = {"--connect", n.dir.at("none.sock"), "DOOR.SYS"}; },
       "the line cannot be opened: DIR/none.sock (No such file or directory)"},
  };
  for (const auto& c : cases) {
    DoorNode node(Drop::doorSys, 10);
    vk::testing::SpawnLimits limits;
    c.prepare(node, limits);
    std::string reason = std::regex_replace(c.reason, std::regex("DIR"), node.dir.path());
    node.start(false, limits);
    EXPECT_EQ(node.door.wait(3000), 0) << c.name;
    int at = 0;
    for (int r = 1; r <= 24 && at == 0; ++r) {
      if (node.finalSysopRow(r).rfind("Error Initializing Port!", 0) == 0) at = r;
    }
    ASSERT_NE(at, 0) << c.name;
    EXPECT_EQ(node.finalSysopRow(at + 1).rfind(reason.substr(0, 80), 0), 0u)
        << c.name << ": " << node.finalSysopRow(at + 1);
    EXPECT_EQ(node.sysopLastWord(), "vkarena: " + reason + " (in " + node.dir.path() + ")") << c.name;
    chmod(node.dir.path().c_str(), 0755);
  }
}

// A drop file the door cannot take says what became of it and where it was looked for; what
// failed first stays the reason named first, even where the debug log cannot be written after.
TEST(SysopEndToEnd, ADropFileNotTakenSaysWhereAndWhy) {
  struct Case {
    const char* name;
    std::function<void(DoorNode&, vk::testing::SpawnLimits&, vk::testing::TempDir&)> prepare;
    std::string word;  // the last word; NODE: the node's directory, ELSEWHERE: where it started
    std::string log;   // the start of the debug log's line; empty: no log written
    bool shortOfFiles = false;  // the door runs out of files, and so would a sanitizer or an emulator
  } cases[] = {
      {"empty",
       [](DoorNode& n, vk::testing::SpawnLimits&, vk::testing::TempDir&) { writeFile(n.dir.at("DOOR.SYS"), ""); },
       "vkarena: DOOR.SYS was empty, and is removed (in NODE)", "DOOR.SYS not found Error! (empty, and removed) Date >"},
      {"named with a path, started where no log can be written",
       [](DoorNode& n, vk::testing::SpawnLimits& limits, vk::testing::TempDir& elsewhere) {
         limits.uid = vk::testing::boundUser();
         chmod(elsewhere.path().c_str(), 0555);
         n.startedIn = elsewhere.path();
         n.dropFileArgument = n.dir.at("DOOR.SYS");
       },
       "vkarena: DOOR.SYS not found in ELSEWHERE (without --dir the door reads the drop file where it runs: for "
       "NODE/DOOR.SYS, start it with --dir NODE); and DEBUG.MUL cannot be written (Permission denied)",
       ""},
      {"too few files may be open",
       [](DoorNode&, vk::testing::SpawnLimits& limits, vk::testing::TempDir&) { limits.openFiles = 5; },
       "vkarena: DOOR.SYS cannot be read (Too many open files); and DEBUG.MUL cannot be written (Too many open "
       "files) (in NODE)",
       "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.shortOfFiles && VK_DOOR_NEEDS_SPARE_FILES) {
      std::printf("[ SKIPPED  ] %s: the sanitizers or the emulator need files the case takes away\n", c.name);
      continue;
    }
    DoorNode node(Drop::doorSys, 10);
    vk::testing::TempDir elsewhere(false);
    vk::testing::SpawnLimits limits;
    c.prepare(node, limits, elsewhere);
    node.start(false, limits);
    EXPECT_EQ(node.door.wait(3000), 0);
    std::string word = std::regex_replace(std::regex_replace(c.word, std::regex("NODE"), node.dir.path()),
                                          std::regex("ELSEWHERE"), elsewhere.path());
    EXPECT_EQ(node.sysopLastWord(), word);
    std::string log = readFile(node.dir.at("DEBUG.MUL")) + readFile(elsewhere.at("DEBUG.MUL"));
    EXPECT_EQ(c.log.empty() ? log : log.substr(0, c.log.size()), c.log) << log;
    chmod(elsewhere.path().c_str(), 0755);
  }
}

// A BBS that counts a prolific caller's downloads past 32767: nothing in the door reads that field,
// and the visit goes on.
TEST(SysopEndToEnd, ACountTooLargeForAnUnreadFieldPlaysOn) {
  DoorNode node(Drop::doorSys, 10);
  auto lines = vk::testing::doorSysLines();
  lines[28] = "40000";
  writeFile(node.dir.at("DOOR.SYS"), vk::testing::joinLines(lines));
  node.start();
  ASSERT_TRUE(node.enterArena());
  node.press("q");
  EXPECT_EQ(node.door.wait(3000), 0);
  EXPECT_FALSE(vk::testing::pathExists(node.dir.at("DEBUG.MUL")));
}

// [SECTION] No terminal, and questions

struct Captured {
  int status = -1;
  std::string out, err;
  double millis = 0;
};

// The door with standard input from /dev/null and its output in files: no terminal anywhere.
// `handOver`: a descriptor the door gets as 5, as a BBS hands a caller's socket down.
Captured runWithoutTerminal(const std::vector<std::string>& args, const std::string& dir, int uid = -1,
                            int handOver = -1) {
  Captured c;
  // Beside the node, not in it: a node's directory that the door may not write binds the test
  // too when it is not root.
  vk::testing::TempDir captured(false);
  std::string outPath = captured.at("stdout.txt"), errPath = captured.at("stderr.txt");
  std::string program = vk::testing::programFor(VK_DOOR_BINARY, uid);
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal either
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (handOver == 5) fcntl(5, F_SETFD, 0);  // dup2 onto itself would leave it closed at the exec
    if (handOver >= 0 && handOver != 5) dup2(handOver, 5);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != 5 || handOver < 0) close(fd);  // the three standard streams, and no more
    }
    if (uid >= 0 && (setgid(static_cast<gid_t>(uid)) != 0 || setuid(static_cast<uid_t>(uid)) != 0)) _exit(125);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int raw = 0;
  for (int i = 0; i < 500 && waitpid(pid, &raw, WNOHANG) == 0; ++i) usleep(10000);
  if (waitpid(pid, &raw, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &raw, 0);
  }
  c.millis = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  c.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  c.out = readFile(outPath);
  c.err = readFile(errPath);
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return c;
}

// Local mode needs the sysop's keys: with no terminal the door says so and ends at once.
TEST(SysopEndToEnd, LocalModeWithoutATerminalEndsAtOnce) {
  DoorNode node(Drop::local, 10);
  Captured c = runWithoutTerminal({}, node.dir.path());
  EXPECT_EQ(c.status, 0);
  EXPECT_LT(c.millis, 1000);
  EXPECT_EQ(c.err, "vkarena: local mode, and no terminal to play at: the door ends (vkarena --help)\n");
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(node.record(), node.recordBefore);

  // A terminal that cannot show the screen is as good as none, and is named for what it is.
  struct Case {
    const char* term;
    const char* said;
  } cases[] = {
      {"dumb", "vkarena: the terminal (TERM=dumb) cannot place the cursor; the local screen is off\r\n"},
      {"no-such-terminal",
       "vkarena: the terminal's type (TERM=no-such-terminal) is unknown to this system; the local screen is off\r\n"},
  };
  for (const auto& t : cases) {
    DoorNode local(Drop::local, 10);
    vk::testing::SpawnLimits limits;
    limits.term = t.term;
    local.start(false, limits);
    int status = -1;
    ASSERT_TRUE(local.door.endsWithin(1000, status)) << t.term;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(local.door.output, std::string(t.said) +
                                     "vkarena: local mode, and this terminal cannot show the game: the door "
                                     "ends (vkarena --help)\r\n");
  }
}

// Over a modem line a dumb terminal only loses the sysop's screen: the caller plays on.
TEST(SysopEndToEnd, ADumbTerminalLeavesTheCallerPlaying) {
  DoorNode node(Drop::doorSys, 10);
  vk::testing::SpawnLimits dumb;
  dumb.term = "dumb";
  node.start(false, dumb);
  ASSERT_TRUE(node.enterArena());
  ASSERT_TRUE(node.pass('4'));
  node.line.hangUp();
  EXPECT_EQ(node.door.wait(3000), 0);
  EXPECT_EQ(node.door.output,
            "vkarena: the terminal (TERM=dumb) cannot place the cursor; the local screen is off\r\n");
}

TEST(SysopEndToEnd, HelpAndVersionAnswerWithoutAGame) {
  DoorNode node(Drop::doorSys, 10);
  Captured version = runWithoutTerminal({"--version"}, node.dir.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex(R"(vkarena \d+\.\d+\.\d+\n)"))) << version.out;
  Captured help = runWithoutTerminal({"--help"}, node.dir.path());
  EXPECT_EQ(help.status, 0);
  for (const char* part : {"Usage: vkarena [--dir DIR] [--stdio | --connect HOST:PORT]", "CHAIN.TXT", "DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF",
                           "node.dat", "COMn", "/dev/ttyS", "DEBUG.MUL", "vkarena(6)", "/sysop-guide.md",
                           "--dir DIR", "--check", "-TKW LIB", "--help, -h", "--version", "--stdio",
                           "--connect HOST:PORT", "--raw, --telnet", "share/vkarena"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
  EXPECT_LE(widestLine(help.out), 79u) << help.out;
  EXPECT_EQ(help.err + version.err, "");
  // No game was started: nothing went to the line, nothing was written.
  EXPECT_EQ(node.line.receive(50), "");
  EXPECT_FALSE(vk::testing::pathExists(node.dir.at("DEBUG.MUL")));
  EXPECT_EQ(node.record(), node.recordBefore);
}

// A set-up the door does not understand ends at once with what was not understood and the
// usage, never with a local game while the caller waits; -h is --help.
TEST(SysopEndToEnd, AMistypedSetUpNeverStartsAGame) {
  struct Case {
    std::vector<std::string> args;
    std::string said;  // the first line on standard error
  } cases[] = {
      {{"FOO.TXT"}, "vkarena: \"FOO.TXT\" is neither an option nor a drop file the door reads"},
      {{"DOOR.SY"}, "vkarena: \"DOOR.SY\" is neither an option nor a drop file the door reads"},
      {{"DOOR.SYS", "extra"}, "vkarena: \"extra\" is neither an option nor a drop file the door reads"},
      {{"--connect", "bbs", "DOOR.SYS"}, "vkarena: --connect bbs is no HOST:PORT, nor a socket's path (one with a /)"},
  };
  for (const auto& c : cases) {
    DoorNode node(Drop::doorSys, 10);
    Captured run = runWithoutTerminal(c.args, node.dir.path());
    EXPECT_EQ(run.status, 0) << c.said;
    EXPECT_EQ(run.err.rfind(c.said, 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nUsage: vkarena [--dir DIR] [--stdio | --connect HOST:PORT]"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.said;
    EXPECT_EQ(node.line.receive(50), "") << c.said;
    // A BBS that throws standard error away finds the reason in the node's debug log.
    std::string log = vk::testing::readFile(node.dir.at("DEBUG.MUL"));
    EXPECT_EQ(log.rfind(c.said.substr(std::string("vkarena: ").size()), 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  }
  DoorNode node(Drop::doorSys, 10);
  Captured help = runWithoutTerminal({"-h"}, node.dir.path());
  EXPECT_EQ(help.out, runWithoutTerminal({"--help"}, node.dir.path()).out);
  EXPECT_NE(help.out.find("Usage: vkarena"), std::string::npos);
}

// [SECTION] The self-check

// Every entry of a directory with its size and modification time: what the check must not touch.
std::string listing(const std::string& dir) {
  std::string out;
  std::string command = "cd '" + dir + "' && find . -mindepth 1 -path ./stdout.txt -prune -o -path ./stderr.txt -prune -o -printf '%p %s %T@\\n' | sort";
  FILE* p = popen(command.c_str(), "r");
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  return out;
}

// What a visit would meet, reported line by line; nothing changed, nothing sent.
TEST(SysopEndToEnd, TheSelfCheckReportsAndChangesNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(DoorNode&)> prepare;
    int uid;
    std::vector<std::string> lines;  // each begins a line of the report, DIR for the node's directory
    std::string verdict;
  } cases[] = {
      {"a node that is ready", {"--check", "DOOR.SYS"}, [](DoorNode&) {}, -1,
       {"drop file    DOOR.SYS: caller \"Vera Castellan\", 38400 bit/s, ",
        "line         COM2, a link to /dev/pts/", "node.dat     names node3.def",
        "record       node3.def: hit points 10, reward 3000; can be written back",
        "screen       vkarena1.ans: the node's own", "screen       uwon.ans: the node's own",
        "debug log    DEBUG.MUL can be written"},
       "a visit would start"},
      // The drop file is the one the argument's own name names: another kind's name in its path
      // (another caller's DOOR.SYS lies here) counts for nothing.
      {"a path through another drop file's name", {"--check", "/srv/x/DOOR.SYS.old/CHAIN.TXT"},
       [](DoorNode&) {}, -1, {"drop file    CHAIN.TXT not found"}, "a visit would not start: CHAIN.TXT not found"},
      // A caller's alias that would act on a terminal shows as it stands, each control as its
      // picture, the rest of the report after it.
      {"an alias of controls", {"--check", "DOOR.SYS"},
       [](DoorNode& n) {
         auto lines = vk::testing::doorSysLines();
         lines[9] = std::string("\x1b[2J\x9b" "31m\x9d" "0;x\x07\x08\x7f" "Al\0ias", 21);
         writeFile(n.dir.at("DOOR.SYS"), vk::testing::joinLines(lines));
       },
       -1, {"drop file    DOOR.SYS: caller \"\u2190[2J\u00a2" "31m\u00a5" "0;x\u2022\u25d8\u2302" "Al ias\", 38400 bit/s"},
       "a visit would start"},
      {"an empty drop file", {"--check", "door.sys"},
       [](DoorNode& n) { writeFile(n.dir.at("DOOR.SYS"), ""); }, -1,
       {"drop file    DOOR.SYS is empty: a visit takes it as missing, and deletes it"},
       "a visit would not start: DOOR.SYS is empty"},
      {"a record the door cannot write back", {"--check", "DOOR.SYS"},
       [](DoorNode& n) {
         chmod(n.line.linePath().c_str(), 0666);
         chmod(n.dir.at("node3.def").c_str(), 0444);
         chmod(n.dir.path().c_str(), 0555);
       },
       vk::testing::boundUser(),
       {"line         COM2, a link to /dev/pts/",
        "record       node3.def: hit points 10, reward 3000; node3.def cannot be written (Permission denied)",
        "debug log    DEBUG.MUL cannot be written (Permission denied)"},
       "a visit would not start: node3.def cannot be written (Permission denied)"},
      {"a screen missing, a handle that is not open", {"--check", "DOOR32.SYS"},
       [](DoorNode& n) {
         unlink(n.dir.at("ulose.ans").c_str());
         auto lines = vk::testing::door32Lines();
         lines[1] = "987";
         writeFile(n.dir.at("DOOR32.SYS"), vk::testing::joinLines(lines));
       },
       -1,
       {"line         descriptor 987: not an open descriptor",
        "screen       ulose.ans: missing; the visit shows \"ulose.ans NOT Found!\" instead"},
       "a visit would not start: the line cannot be opened: descriptor 987: not an open descriptor"},
      // The door's user's own record, which its mode forbids it to write: not replaced either.
      {"a read-only record in a directory the door may write", {"--check", "DOOR.SYS"},
       [](DoorNode& n) {
         chmod(n.line.linePath().c_str(), 0666);
         chmod(n.dir.path().c_str(), 0777);
         chmod(n.dir.at("node3.def").c_str(), 0444);
         int uid = vk::testing::boundUser();
         if (uid >= 0) (void)!chown(n.dir.at("node3.def").c_str(), uid, uid);
       },
       vk::testing::boundUser(),
       {"record       node3.def: hit points 10, reward 3000; node3.def cannot be written (Permission denied)"},
       "a visit would not start: node3.def cannot be written (Permission denied)"},
      // Where a visit would end at once, or play elsewhere, the check says so too.
      {"WWIV's local visit, with no terminal", {"--check", "DOOR32.SYS"},
       [](DoorNode& n) {
         auto lines = vk::testing::door32Lines();
         lines[0] = "0";
         writeFile(n.dir.at("DOOR32.SYS"), vk::testing::joinLines(lines));
       },
       -1, {"line         none: local mode, and no terminal to play at"},
       "a visit would not start: local mode, and no terminal to play at"},
      {"--stdio and no drop file", {"--check", "--stdio"}, [](DoorNode&) {}, -1,
       {"drop file    none named: the caller is on standard input and output (--stdio)",
        "line         standard input: a device that is no terminal"},
       "a visit would start"},
      {"a node's directory that cannot be entered", {"--check", "--dir", "/nonexistent/node1", "DOOR.SYS"},
       [](DoorNode&) {}, -1,
       {"directory    the node's directory /nonexistent/node1 cannot be entered (No such file or directory)"},
       "a visit would not start: the node's directory /nonexistent/node1 cannot be entered (No such file or "
       "directory)"},
      // Numbers as the visit takes them: a speed below zero is none, and a time read as far as
      // its digits go shows what was written.
      {"a speed of -1 and a time of 1e9", {"--check", "DOOR32.SYS"},
       [](DoorNode& n) {
         auto lines = vk::testing::door32Lines();
         lines[2] = "-1";
         lines[8] = "1e9";
         writeFile(n.dir.at("DOOR32.SYS"), vk::testing::joinLines(lines));
       },
       -1, {"drop file    DOOR32.SYS: caller \"Nightjar\", no speed (-1), 1 minute (written \"1e9\"), comm type 2"},
       "a visit would not start: the line cannot be opened: descriptor 5: not an open descriptor"},
      // Open by the time it is looked at, as the door's own: no line the BBS handed down.
      {"a handle the BBS never handed down", {"--check", "DOOR32.SYS"},
       [](DoorNode& n) {
         auto lines = vk::testing::door32Lines();
         lines[1] = "3";
         writeFile(n.dir.at("DOOR32.SYS"), vk::testing::joinLines(lines));
       },
       -1, {"line         descriptor 3: not handed down by the BBS"},
       "a visit would not start: the line cannot be opened: descriptor 3: not handed down by the BBS"},
  };
  for (const auto& c : cases) {
    DoorNode node(Drop::doorSys, 10);
    c.prepare(node);
    std::string before = listing(node.dir.path());
    Captured run = runWithoutTerminal(c.args, node.dir.path(), c.uid);
    chmod(node.dir.path().c_str(), 0755);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.out.rfind("vkarena ", 0), 0u) << c.name << ": " << run.out;
    // Nothing in it that a terminal would act on.
    for (char b : run.out) {
      auto u = static_cast<unsigned char>(b);
      EXPECT_TRUE(u >= 0x20 || b == '\n') << c.name << ": byte " << static_cast<int>(u);
    }
    EXPECT_EQ(run.out.find("\xC2\x9B"), std::string::npos) << c.name;
    // Every line fits 80 columns: a long item goes on under its text column.
    EXPECT_LE(widestLine(run.out), 79u) << c.name << ":\n" << run.out;
    std::string report = std::regex_replace(run.out, std::regex("\n {13}"), " ");
    for (const std::string& line : c.lines) {
      EXPECT_NE(report.find("\n" + line), std::string::npos) << c.name << ": " << line << "\n" << run.out;
    }
    std::string last = report.substr(report.rfind('\n', report.size() - 2) + 1);
    EXPECT_EQ(last, "verdict      " + c.verdict + "\n") << c.name;
    EXPECT_EQ(listing(node.dir.path()), before) << c.name;  // nothing deleted, made or written
    EXPECT_EQ(node.line.receive(50), "") << c.name;          // nothing sent to the caller
  }
}

// WWIV's DOOR32.SYS of comm type 0 with the caller's socket handed down, and no terminal: the
// check says where the visit would play.
TEST(SysopEndToEnd, TheSelfCheckFindsTheCallerOfACommTypeZero) {
  DoorNode node(Drop::door32, 10);
  auto lines = vk::testing::door32Lines();
  lines[0] = "0";
  writeFile(node.dir.at("DOOR32.SYS"), vk::testing::joinLines(lines));
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Captured run = runWithoutTerminal({"--check", "DOOR32.SYS"}, node.dir.path(), -1, pair[0]);
  close(pair[0]);
  close(pair[1]);
  std::string report = std::regex_replace(run.out, std::regex("\n {13}"), " ");
  EXPECT_NE(report.find("\nline         DOOR32.SYS says comm type 0 (local), and there is no terminal to play at; "
                        "handle 5 is a connected socket the BBS handed down: the caller is on it, as for comm type 2\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(report.find("\nverdict      a visit would start\n"), std::string::npos) << run.out;
}

// The processor time a running process has had so far, in seconds.
double cpuSecondsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  in >> ns;
  return static_cast<double>(ns) / 1e9;
}

// A door started in the background of its terminal (bash's job control) cannot read that
// keyboard: its reads fail with EIO, the door ignoring SIGTTIN. That is no hang-up: the door
// goes on serving the caller and drawing, and a key left there for the shell costs it nothing.
TEST(SysopEndToEnd, ADoorInTheBackgroundOfItsTerminalGoesOn) {
  DoorNode node(Drop::doorSys, 10);
  node.door = vk::testing::spawnOnPty({"/bin/bash", "-m", "-c", std::string(VK_DOOR_BINARY) + " DOOR.SYS & wait"},
                                      node.dir.path(), 25, 80);
  ASSERT_TRUE(node.enterArena());
  std::ifstream children("/proc/" + std::to_string(node.door.pid) + "/task/" + std::to_string(node.door.pid) +
                         "/children");
  pid_t door = 0;
  ASSERT_TRUE(children >> door) << "the door is bash's child";
  (void)!::write(node.door.terminalFd, "x", 1);  // a key for the shell, which is not reading
  usleep(100000);
  double before = cpuSecondsOf(door);
  usleep(1000000);
  double idle = cpuSecondsOf(door) - before;
  EXPECT_LT(idle, 0.2) << "a second beside a key it cannot read took " << idle << " s of processor time";
  ASSERT_TRUE(node.pass('4'));  // the caller plays on
  EXPECT_FALSE(vk::testing::pathExists(node.dir.at("DEBUG.MUL"))) << readFile(node.dir.at("DEBUG.MUL"));
  node.line.hangUp();
  EXPECT_EQ(node.door.wait(3000), 0);
}

// What the door would do to the caller's bytes is on the line item: the character set asked of
// the terminal, the byte 255 as a blank.
TEST(SysopEndToEnd, TheSelfCheckNamesWhatTheLineOptionsDo) {
  DoorNode node(Drop::doorSys, 10);
  Captured run = runWithoutTerminal({"--check", "--stdio", "--charset", "auto", "--blank-255", "DOOR.SYS"},
                                    node.dir.path());
  std::string report = std::regex_replace(run.out, std::regex("\n {13}"), " ");
  size_t line = report.find("\nline         ");
  ASSERT_NE(line, std::string::npos) << run.out;
  std::string item = report.substr(line + 1, report.find('\n', line + 1) - line - 1);
  EXPECT_NE(item.find(", the byte 255 sent as a blank"), std::string::npos) << item;
  EXPECT_NE(item.find(", the caller's character set asked of the terminal before the first screen (UTF-8, or code "
                      "page 437)"),
            std::string::npos)
      << item;
}

// Headless, as BBS packages run doors, the reason goes to standard error, which they log.
TEST(SysopEndToEnd, HeadlessTheReasonGoesToStandardError) {
  DoorNode node(Drop::doorSys, 10);
  unlink(node.dir.at("node3.def").c_str());
  Captured run = runWithoutTerminal({"DOOR.SYS"}, node.dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "vkarena: node3.def not found in " + node.dir.path() + "\n");
  EXPECT_EQ(run.out, "");
}


// The sysop's terminal closes without a hang-up signal (it is not the door's controlling
// terminal: a window closed on a door started in the background, a pseudo-terminal of a program
// that went away). The door stops watching it and serves the caller on, headless, at a headless
// door's idle cost, and says so in the debug log; a local game, with nobody left, ends.
TEST(SysopEndToEnd, TheSysopsTerminalGoneTheCallerPlaysOn) {
  struct Case {
    Drop kind;
    std::string logged;
  } cases[] = {{Drop::doorSys, "the sysop's terminal hung up; the visit goes on without it"},
               {Drop::local, "the sysop's terminal hung up; the local game ends"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    DoorNode node(c.kind, 10);
    node.start(/*lineIsControllingTty=*/true);
    ASSERT_TRUE(node.enterArena());
    node.readSysopScreen = false;
    ::close(node.door.terminalFd);
    node.door.terminalFd = -1;
    if (c.kind == Drop::local) {
      EXPECT_EQ(node.door.wait(3000), 0);
    } else {
      ASSERT_TRUE(node.pass('4'));  // the door has met the closed terminal by now
      double before = cpuSecondsOf(node.door.pid);
      usleep(1000000);
      double idle = cpuSecondsOf(node.door.pid) - before;
      EXPECT_LT(idle, 0.2) << "a second of waiting for a key took " << idle << " s of processor time";
      ASSERT_TRUE(node.pass('6'));  // the caller still plays
      node.line.hangUp();
      EXPECT_EQ(node.door.wait(3000), 0);
    }
    std::string log = readFile(node.dir.at("DEBUG.MUL"));
    EXPECT_EQ(log.rfind(c.logged + "  " + kTitle + " Date >", 0), 0u) << log;
  }
}

}  // namespace
