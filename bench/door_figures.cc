// The door's figures, measured on the real binary with its line on a pseudo-terminal:
//   - processor time and wake-ups of one door waiting for a key, and of 100 idle doors together;
//   - the time from the caller's key to the first byte of the answer, beside a plain blocking
//     read-and-echo program in the same harness, their keys in turns, against the goal (median
//     within 1.05 times the echo's, 99th percentile within 1.10 times);
//   - the time from hang-up to exit, and from start-up to the first byte of the first screen;
//   - the peak resident memory of one door over a whole game, and the private memory of doors
//     waiting at the pause prompt: the first node on the machine, which has the door's code and
//     read-only data to itself, and each further node of the same binary, which shares them,
//     against their goals (364 kB and 120 kB), with the size of the binary;
//   - the time to show a 100 KB screen file on the line and on the local screen.
//
//   build/bench_door_figures build/vkarena build/bench_echo_line screens examples [seconds]
#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using namespace vk::bench;

std::string door, echoProgram, screensDir, sampleDir;

constexpr double kMedianGoal = 1.05, kTailGoal = 1.10;    // key to answer, door / echo
constexpr long kFirstNodeGoalKb = 364, kFurtherNodeGoalKb = 120;  // private memory

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

struct Node {
  std::string dir;
  int caller = -1, lineSide = -1;
  std::string linePath;
  pid_t pid = -1;
  int sysop = -1;  // the local terminal's far side, when the door has one
  std::string got;

  explicit Node(const std::string& screenOne = "", bool local = false) {
    char tmpl[] = "/tmp/vkarena-figures-XXXXXX";
    dir = mkdtemp(tmpl);
    for (const char* s : {"vkarena1.ans", "vkarena2.ans", "ulose.ans", "uwon.ans"}) {
      writeAll(dir + "/" + s, readAll(screensDir + "/" + s));
    }
    if (!screenOne.empty()) writeAll(dir + "/vkarena1.ans", screenOne);
    writeAll(dir + "/node.dat", readAll(sampleDir + "/node.dat"));
    // Hit points of 0 make both blows 0: a fight that goes on for as many keys as it is sent.
    std::string record = readAll(sampleDir + "/node3.def");
    size_t line6 = 0;
    for (int i = 0; i < 5; ++i) line6 = record.find('\n', line6) + 1;
    record.replace(line6, record.find('\r', line6) - line6, " 0 ");
    writeAll(dir + "/node3.def", record);
    std::vector<std::string> l(29, "0");
    l[0] = "COM2:";
    l[1] = local ? "0" : "115200";
    l[4] = "115200";
    l[9] = "Bench Caller";
    l[17] = "3600";
    l[19] = "GR";
    std::string text;
    for (auto& x : l) text += x + "\r\n";
    writeAll(dir + "/DOOR.SYS", text);
    termios raw{};
    cfmakeraw(&raw);
    char name[256];
    openpty(&caller, &lineSide, name, &raw, nullptr);
    // No door may hold another's line, or its own caller's side: a hang-up must be one.
    fcntl(caller, F_SETFD, FD_CLOEXEC);
    fcntl(lineSide, F_SETFD, FD_CLOEXEC);
    linePath = name;
    (void)!symlink(name, (dir + "/COM2").c_str());
  }

  // Starts the door headless, or with its local screen on a terminal of its own.
  Clock::time_point start(bool withTerminal = false) {
    int term = -1, termSlave = -1;
    if (withTerminal) {
      winsize ws{25, 80, 0, 0};
      openpty(&term, &termSlave, nullptr, nullptr, &ws);
      fcntl(term, F_SETFD, FD_CLOEXEC);
    }
    auto t0 = Clock::now();
    pid = fork();
    if (pid == 0) {
      setsid();
      if (chdir(dir.c_str()) != 0) _exit(1);
      int io = withTerminal ? termSlave : open("/dev/null", O_RDWR);
      if (withTerminal) ioctl(io, TIOCSCTTY, 0);
      dup2(io, 0);
      dup2(io, 1);
      dup2(io, 2);
      setenv("TERM", "xterm-256color", 1);
      execl(door.c_str(), door.c_str(), "DOOR.SYS", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (withTerminal) {
      close(termSlave);
      sysop = term;
    }
    return t0;
  }

  // Reads the line until `text` has arrived; the time it arrived.
  Clock::time_point waitFor(const std::string& text, int fd = -1) {
    if (fd < 0) fd = caller;
    char buf[65536];
    while (got.find(text) == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) {
        std::fprintf(stderr, "timed out waiting for the door\n");
        std::exit(2);
      }
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return Clock::now();
  }

  void drainSysop() {
    char buf[65536];
    while (sysop >= 0) {
      pollfd p{sysop, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || read(sysop, buf, sizeof buf) <= 0) break;
    }
  }

  void send(char c) { (void)!write(caller, &c, 1); }

  int end() {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(caller);
    close(lineSide);
    if (sysop >= 0) close(sysop);
    (void)!std::system(("rm -rf " + dir).c_str());
    return status;
  }
};

void idle(double seconds) {
  Node n;
  n.start();
  n.waitFor(kBanner);
  usleep(200000);
  Usage a = usageOf(n.pid);
  usleep(static_cast<useconds_t>(seconds * 1e6));
  Usage b = usageOf(n.pid);
  std::printf("one door waiting for a key, %.0f s: %.6f s cpu (%.5f %% of one core), %ld "
              "wake-ups (%.2f a second)\n",
              seconds, b.cpu - a.cpu, 100 * (b.cpu - a.cpu) / seconds, b.wakeUps - a.wakeUps,
              static_cast<double>(b.wakeUps - a.wakeUps) / seconds);
  n.end();

  std::vector<Node*> many;
  for (int i = 0; i < 100; ++i) {
    many.push_back(new Node);
    many.back()->start();
  }
  for (Node* m : many) m->waitFor(kBanner);
  usleep(200000);
  double cpuA = 0, cpuB = 0;
  for (Node* m : many) cpuA += usageOf(m->pid).cpu;
  usleep(static_cast<useconds_t>(seconds * 1e6));
  for (Node* m : many) cpuB += usageOf(m->pid).cpu;
  std::printf("100 doors waiting together, %.0f s: %.6f s cpu (%.4f %% of one core)\n", seconds,
              cpuB - cpuA, 100 * (cpuB - cpuA) / seconds);
  for (Node* m : many) {
    m->end();
    delete m;
  }
}

// The time from a key sent on `fd` to the first byte of the answer (-1 when none comes); the rest
// of the answer is let come and read away.
double keyToAnswer(int fd, char key) {
  char buf[4096];
  auto t0 = Clock::now();
  (void)!write(fd, &key, 1);
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 5000) <= 0) return -1;
  double took = ms(Clock::now() - t0);
  usleep(2000);
  while (poll(&p, 1, 0) > 0 && read(fd, buf, sizeof buf) > 0) {
  }
  return took;
}

void keyLatency() {
  // The door: in the arena, each key answered by the drawing of the next pass. The yardstick on
  // a line of the same kind, its keys in turn with the door's: both meet the same machine.
  Node n;
  n.start();
  n.waitFor(kBanner);
  n.send(' ');
  n.waitFor("\x1b[0;37m flee");
  usleep(50000);  // the display's last look for a key comes after its last item
  Node e;
  pid_t echo = fork();
  if (echo == 0) {
    execl(echoProgram.c_str(), echoProgram.c_str(), e.linePath.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  usleep(100000);
  // Both warm up alike, their first keys not counted: the door has just sat at a prompt and the
  // echo has only started.
  for (int i = 0; i < 20; ++i) {
    if (keyToAnswer(e.caller, 'k') < 0 || keyToAnswer(n.caller, "46"[i % 2]) < 0) {
      std::fprintf(stderr, "no answer to a warm-up key\n");
      std::exit(3);
    }
  }
  std::vector<double> doorTimes, echoTimes;
  for (int i = 0; i < 400; ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      bool doorsTurn = (turn == 0) == (i % 2 == 0);
      double t = doorsTurn ? keyToAnswer(n.caller, "46"[i % 2]) : keyToAnswer(e.caller, 'k');
      if (t < 0) {
        int st = 0;
        pid_t r = waitpid(n.pid, &st, WNOHANG);
        std::fprintf(stderr, "no answer to key %d from the %s (door %s, status %d)\n", i,
                     doorsTurn ? "door" : "echo", r == n.pid ? "ended" : "running", st);
        std::exit(3);
      }
      (doorsTurn ? doorTimes : echoTimes).push_back(t);
    }
  }
  n.end();
  kill(echo, SIGKILL);
  waitpid(echo, nullptr, 0);
  double median = percentile(doorTimes, 0.5) / percentile(echoTimes, 0.5);
  double tail = percentile(doorTimes, 0.99) / percentile(echoTimes, 0.99);
  std::printf("key to first byte of the answer, 400 keys: door median %.3f ms, 99th %.3f ms; "
              "read-and-echo median %.3f ms, 99th %.3f ms; door / echo: median %.3f (goal %.2f: "
              "%s), 99th %.3f (goal %.2f: %s)\n",
              percentile(doorTimes, 0.5), percentile(doorTimes, 0.99), percentile(echoTimes, 0.5),
              percentile(echoTimes, 0.99), median, kMedianGoal, verdict(median <= kMedianGoal), tail,
              kTailGoal, verdict(tail <= kTailGoal));
  close(e.caller);
  close(e.lineSide);
}

void startAndHangUp() {
  std::vector<double> firstByte, hangUp;
  for (int i = 0; i < 50; ++i) {
    Node n;
    auto t0 = n.start();
    auto t1 = n.waitFor("\x1b[2J");  // the first screen's opening sequence
    firstByte.push_back(ms(t1 - t0));
    n.waitFor(kBanner);
    auto t2 = Clock::now();
    close(n.caller);
    close(n.lineSide);
    waitpid(n.pid, nullptr, 0);
    hangUp.push_back(ms(Clock::now() - t2));
    (void)!std::system(("rm -rf " + n.dir).c_str());
  }
  std::printf("start-up to the first byte of vkarena1.ans, 50 runs: median %.3f ms, 99th %.3f "
              "ms\n",
              percentile(firstByte, 0.5), percentile(firstByte, 0.99));
  std::printf("hang-up to exit, 50 runs: median %.3f ms, 99th %.3f ms\n", percentile(hangUp, 0.5),
              percentile(hangUp, 0.99));
}

void peakMemory() {
  Node n;
  n.start();
  n.waitFor(kBanner);
  n.send(' ');
  n.waitFor("\x1b[0;37m flee");
  for (int i = 0; i < 60; ++i) {
    n.send("4a"[i % 2]);
    usleep(2000);
  }
  usleep(50000);
  std::printf("peak resident memory of one door after the screens and 60 passes: %ld kB\n",
              procKilobytes(n.pid, "status", "VmHWM:"));
  n.end();
}

// The door's binary: its size on disk, and the code and read-only data it loads (the segments
// that are not writable), in kB.
struct BinarySize {
  long fileKb = 0, loadedKb = 0;
};

BinarySize binarySize(const std::string& path) {
  BinarySize size;
  std::string elf = readAll(path);
  size.fileKb = static_cast<long>(elf.size() / 1024);
  if (elf.size() < sizeof(Elf64_Ehdr)) return size;
  Elf64_Ehdr header;
  std::memcpy(&header, elf.data(), sizeof header);
  for (int i = 0; i < header.e_phnum; ++i) {
    size_t at = header.e_phoff + static_cast<size_t>(i) * header.e_phentsize;
    if (at + sizeof(Elf64_Phdr) > elf.size()) break;
    Elf64_Phdr segment;
    std::memcpy(&segment, elf.data() + at, sizeof segment);
    if (segment.p_type == PT_LOAD && !(segment.p_flags & PF_W)) {
      size.loadedKb += static_cast<long>((segment.p_filesz + 4095) / 4096 * 4);
    }
  }
  return size;
}

// A process's private memory: its pages that no other process maps, clean and dirty (kB).
long privateKb(pid_t pid) {
  return procKilobytes(pid, "smaps_rollup", "Private_Clean:") +
         procKilobytes(pid, "smaps_rollup", "Private_Dirty:");
}

// What the nodes cost in memory, waiting at the pause prompt, headless and with the sysop's
// terminal at 80 x 25. The first node on the machine is a door alone: every page of the door's
// code and read-only data that it maps is its own. Each further node is a second door of the same
// binary beside it: those pages are shared, and what is its own is what one more node costs.
// (Shared libraries are paid for once by all the machine's processes.)
void privateMemory() {
  // The pages of a binary just built are still dirty in the page cache, and would count as every
  // door's own: written out first, they are shared as they are for an installed door.
  int binary = open(door.c_str(), O_RDONLY);
  if (binary >= 0) {
    fsync(binary);
    close(binary);
  }
  auto settle = [](Node& n) {
    n.waitFor(kBanner);
    for (int w = 0; w < 30; ++w) {  // let the sysop's screen be drawn, and the door settle
      n.drainSysop();
      usleep(10000);
    }
  };
  for (bool withTerminal : {false, true}) {
    std::vector<long> first, further;
    for (int i = 0; i < 5; ++i) {
      Node alone;
      alone.start(withTerminal);
      settle(alone);
      first.push_back(privateKb(alone.pid));
      Node second;
      second.start(withTerminal);
      settle(second);
      alone.drainSysop();
      further.push_back(privateKb(second.pid));
      second.end();
      alone.end();
    }
    std::sort(first.begin(), first.end());
    std::sort(further.begin(), further.end());
    const char* how = withTerminal ? "with the sysop's terminal at 80 x 25" : "headless";
    if (withTerminal) {
      std::printf("private memory of a door waiting at the pause prompt, %s: first node %ld kB, "
                  "each further node %ld kB (of 5 runs: %ld to %ld kB, %ld to %ld kB)\n",
                  how, first[2], further[2], first[0], first[4], further[0], further[4]);
    } else {
      std::printf("private memory of a door waiting at the pause prompt, %s: first node %ld kB "
                  "(goal %ld kB: %s), each further node %ld kB (goal %ld kB: %s) (of 5 runs: %ld "
                  "to %ld kB, %ld to %ld kB)\n",
                  how, first[2], kFirstNodeGoalKb, verdict(first[2] <= kFirstNodeGoalKb),
                  further[2], kFurtherNodeGoalKb, verdict(further[2] <= kFurtherNodeGoalKb),
                  first[0], first[4], further[0], further[4]);
    }
  }
  BinarySize size = binarySize(door);
  std::printf("the door's binary: %ld kB on disk, %ld kB of code and read-only data loaded\n",
              size.fileKb, size.loadedKb);
}

void bigScreen() {
  // 100 KB of art: rows of shaded blocks in changing colours, as the door's own screens are made.
  std::string art = "\x1b[0m\x1b[2J\r\n";
  int row = 0;
  while (art.size() < 100 * 1024) {
    art += "\x1b[" + std::to_string(1 + row % 20) + ";1H\x1b[0;" + std::to_string(31 + row % 7) +
           "m" + std::string(70, static_cast<char>(0xB0 + row % 3)) + "\r\n";
    ++row;
  }
  art += "\x1b[21;1H\r\n";
  double line = 100 * 1024 * 10 / 115200.0 * 1000;  // ms at 115200 bit/s, 10 bits a byte
  Node n(art);
  auto t0 = n.start();
  auto t1 = n.waitFor(kBanner);
  std::printf("100 KB screen to the caller on a pseudo-terminal line: %.1f ms (%.0f times faster "
              "than 115200 bit/s carries it: %.0f ms)\n",
              ms(t1 - t0), line / ms(t1 - t0), line);
  n.end();
  Node local(art, /*local=*/true);
  t0 = local.start(/*withTerminal=*/true);
  t1 = local.waitFor("Press", local.sysop);  // the prompt: only the cells that change are sent
  std::printf("100 KB screen on the local screen (drawn on the sysop's terminal): %.1f ms\n",
              ms(t1 - t0));
  local.end();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s DOOR ECHO SCREENS SAMPLE [seconds]\n", argv[0]);
    return 1;
  }
  door = argv[1];
  echoProgram = argv[2];
  screensDir = argv[3];
  sampleDir = argv[4];
  vk::bench::makeAbsolute({&door, &echoProgram, &screensDir, &sampleDir});

  double seconds = argc > 5 ? std::atof(argv[5]) : 10.0;
  signal(SIGPIPE, SIG_IGN);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  startAndHangUp();
  keyLatency();
  peakMemory();
  privateMemory();
  bigScreen();
  idle(seconds);
  return 0;
}
