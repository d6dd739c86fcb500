// The door's figures on every kind of line, in one table: a serial line (a pseudo-terminal
// linked as COM2), a socket handed down with a DOOR32.SYS, --stdio on a pseudo-terminal and on a
// TCP connection, and --connect to a listener. For each: the processor time and wake-ups of a
// door waiting for a key, the time from a caller's key to the first byte of the answer beside a
// blocking read-and-echo program on the same kind of line (their keys taken in turns, so that
// both meet the same machine), a second echo beside the first (the yardstick against itself:
// how far two identical programs' figures stray apart here), and the time from the caller's
// hang-up to the door's exit. The door runs headless, as most BBS nodes do.
//
// The goal for a key: the door's median within 1.05 times the echo's, its 99th percentile within
// 1.10 times; each line says whether it was met.
//
//   build/bench_line_kinds build/vkarena build/bench_echo_line screens examples [seconds]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using namespace vk::bench;

std::string doorPath, echoPath, screensDir, sampleDir;

constexpr double kMedianGoal = 1.05, kTailGoal = 1.10;
constexpr int kKeys = 1000;

enum class Kind { serial, door32, stdioPty, stdioTcp, connect };
const Kind kKinds[] = {Kind::serial, Kind::door32, Kind::stdioPty, Kind::stdioTcp, Kind::connect};

const char* nameOf(Kind k) {
  switch (k) {
    case Kind::serial: return "serial line (COM2 pty)";
    case Kind::door32: return "DOOR32.SYS socket";
    case Kind::stdioPty: return "--stdio pseudo-terminal";
    case Kind::stdioTcp: return "--stdio TCP (telnet)";
    case Kind::connect: return "--connect 127.0.0.1";
  }
  return "";
}

int listenOnLoopback(int& port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(s, 1);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return s;
}

void noDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Where the door and the echoes run (one processor), and the caller's side (another).
int programsCpu = -1;

// The program on the line: the door, or the read-and-echo yardstick on the same kind of line.
enum class Program { door, echo };

struct Node {
  std::string dir;
  pid_t pid = -1;
  int caller = -1;
  std::string got;

  explicit Node(Kind kind, Program program = Program::door) {
    char tmpl[] = "/tmp/vkarena-lines-XXXXXX";
    dir = mkdtemp(tmpl);
    for (const char* s : {"vkarena1.ans", "vkarena2.ans", "ulose.ans", "uwon.ans"}) {
      writeAll(dir + "/" + s, readAll(screensDir + "/" + s));
    }
    writeAll(dir + "/node.dat", readAll(sampleDir + "/node.dat"));
    // Hit points of 0 make both blows 0: a fight that goes on for as many keys as it is sent.
    std::string record = readAll(sampleDir + "/node3.def");
    size_t line6 = 0;
    for (int i = 0; i < 5; ++i) line6 = record.find('\n', line6) + 1;
    record.replace(line6, record.find('\r', line6) - line6, " 0 ");
    writeAll(dir + "/node3.def", record);
    std::vector<std::string> l(29, "0");
    l[0] = "COM2:";
    l[1] = l[4] = "115200";
    l[9] = "Bench Caller";
    l[17] = "3600";
    l[19] = "GR";
    std::string text;
    for (auto& x : l) text += x + "\r\n";
    writeAll(dir + "/DOOR.SYS", text);
    writeAll(dir + "/DOOR32.SYS", "2\r\n5\r\n115200\r\nBench BBS\r\n1\r\nBench Caller\r\n\r\n50\r\n60\r\n1\r\n1\r\n");

    bool echo = program == Program::echo;
    std::vector<std::string> args{echo ? echoPath : doorPath};
    int childsEnd = -1, listener = -1;
    switch (kind) {
      case Kind::serial: {
        termios raw{};
        cfmakeraw(&raw);
        int lineSide = -1;
        char name[256];
        openpty(&caller, &lineSide, name, &raw, nullptr);
        (void)!symlink(name, (dir + "/COM2").c_str());
        childsEnd = lineSide;  // held until the door has the line open itself
        args.push_back(echo ? name : "DOOR.SYS");
        break;
      }
      case Kind::door32: {
        int pair[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
        caller = pair[1];
        childsEnd = pair[0];
        if (echo) args.insert(args.end(), {"--fd", "5"});
        else args.push_back("DOOR32.SYS");
        break;
      }
      case Kind::stdioPty: {
        termios raw{};
        cfmakeraw(&raw);
        openpty(&caller, &childsEnd, nullptr, &raw, nullptr);
        if (echo) args.insert(args.end(), {"--fd", "0"});
        else args.insert(args.end(), {"--stdio", "DOOR.SYS"});
        break;
      }
      case Kind::stdioTcp: {
        int port = 0;
        int listening = listenOnLoopback(port);
        caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        noDelay(caller);
        childsEnd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        close(listening);
        if (echo) args.insert(args.end(), {"--fd", "0"});
        else args.insert(args.end(), {"--stdio", "DOOR.SYS"});
        break;
      }
      case Kind::connect: {
        int port = 0;
        listener = listenOnLoopback(port);
        if (echo) args.insert(args.end(), {"--connect", std::to_string(port)});
        else args.insert(args.end(), {"--connect", "127.0.0.1:" + std::to_string(port), "DOOR.SYS"});
        break;
      }
    }
    fcntl(caller, F_SETFD, FD_CLOEXEC);
    pid = fork();
    if (pid == 0) {
      pinTo(programsCpu);
      setsid();
      if (chdir(dir.c_str()) != 0) _exit(1);
      int null = open("/dev/null", O_RDWR);
      bool stdio = kind == Kind::stdioPty || kind == Kind::stdioTcp;
      dup2(stdio ? childsEnd : null, 0);
      dup2(stdio ? childsEnd : null, 1);
      dup2(null, 2);
      if (kind == Kind::door32) dup2(childsEnd, 5);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (kind == Kind::serial) {
      usleep(20000);  // the door opens its line; then the caller's hang-up is the last close
    }
    if (childsEnd >= 0) close(childsEnd);
    if (listener >= 0) {
      pollfd p{listener, POLLIN, 0};
      poll(&p, 1, 5000);
      caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      noDelay(caller);
      close(listener);
    }
  }

  void waitFor(const std::string& text) {
    char buf[65536];
    while (got.find(text) == std::string::npos) {
      pollfd p{caller, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) {
        std::fprintf(stderr, "timed out waiting for the door\n");
        std::exit(2);
      }
      ssize_t n = read(caller, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
  }

  void send(char c) {
    if (::send(caller, &c, 1, MSG_NOSIGNAL) < 0 && errno == ENOTSOCK) (void)!write(caller, &c, 1);
  }

  // Hangs up; the time the door takes to end.
  double hangUp() {
    auto t0 = Clock::now();
    close(caller);
    caller = -1;
    waitpid(pid, nullptr, 0);
    pid = -1;
    return ms(Clock::now() - t0);
  }

  ~Node() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (caller >= 0) close(caller);
    (void)!std::system(("rm -rf " + dir).c_str());
  }
};

// The time from a key sent to the first byte of the answer; the rest of the answer is let come
// and read away.
double keyToAnswer(Node& n, char key) {
  char buf[4096];
  auto t0 = Clock::now();
  n.send(key);
  pollfd p{n.caller, POLLIN, 0};
  if (poll(&p, 1, 5000) <= 0) return -1;
  double took = ms(Clock::now() - t0);
  usleep(2000);
  while (poll(&p, 1, 0) > 0 && read(n.caller, buf, sizeof buf) > 0) {
  }
  return took;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s DOOR ECHO SCREENS SAMPLE [seconds]\n", argv[0]);
    return 1;
  }
  doorPath = argv[1];
  echoPath = argv[2];
  screensDir = argv[3];
  sampleDir = argv[4];
  vk::bench::makeAbsolute({&doorPath, &echoPath, &screensDir, &sampleDir});

  double seconds = argc > 5 ? std::atof(argv[5]) : 10.0;
  programsCpu = choosePlaces().programs;
  signal(SIGPIPE, SIG_IGN);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("| line | idle %% of one core | wake-ups a second | key to answer, door median / 99th | "
              "read-and-echo median / 99th | door / echo, median (goal %.2f) / 99th (goal %.2f) | "
              "second echo / echo, median / 99th | hang-up to exit, median / 99th |\n"
              "|---|---|---|---|---|---|---|---|\n",
              kMedianGoal, kTailGoal);
  bool allMet = true;
  for (Kind k : kKinds) {
    // Idle: waiting at the pause prompt.
    Node idle(k);
    idle.waitFor(kBanner);
    usleep(200000);
    Usage a = usageOf(idle.pid);
    usleep(static_cast<useconds_t>(seconds * 1e6));
    Usage b = usageOf(idle.pid);

    // Keys in the arena, each answered by the drawing of the next pass; the echo's keys in
    // turn with the door's, first one and then the other.
    idle.send(' ');
    idle.waitFor("\x1b[0;37m flee");
    usleep(50000);
    // The echo, and a second echo beside it: the yardstick measured against itself shows how
    // far two identical programs' figures stray apart on this machine.
    Node echo(k, Program::echo), echoAgain(k, Program::echo);
    Node* programs[] = {&idle, &echo, &echoAgain};
    const char* names[] = {"door", "echo", "second echo"};
    auto key = [&](int which, int i) {
      return which == 0 ? keyToAnswer(idle, "46"[i % 2]) : keyToAnswer(*programs[which], 'k');
    };
    // All warm up alike before anything counts: the door has just sat idle at the prompt,
    // and its first keys would otherwise meet cold caches that the echoes' warm-up spared them.
    for (int i = 0; i < 20; ++i) {
      for (int which = 0; which < 3; ++which) {
        if (key(which, i) < 0) {
          std::fprintf(stderr, "%s: the %s does not answer\n", nameOf(k), names[which]);
          return 3;
        }
      }
    }
    // In turns, each round starting with the next one of the three.
    std::vector<double> times[3];
    for (int i = 0; i < kKeys; ++i) {
      for (int turn = 0; turn < 3; ++turn) {
        int which = (i + turn) % 3;
        double t = key(which, i);
        if (t < 0) {
          std::fprintf(stderr, "%s: no answer to key %d from the %s\n", nameOf(k), i, names[which]);
          return 3;
        }
        times[which].push_back(t);
      }
    }
    std::vector<double>&keys = times[0], &echoes = times[1], &echoesAgain = times[2];

    std::vector<double> hangUps;
    for (int i = 0; i < 30; ++i) {
      Node n(k);
      n.waitFor(kBanner);
      usleep(2000);
      hangUps.push_back(n.hangUp());
    }
    double median = percentile(keys, 0.5) / percentile(echoes, 0.5);
    double tail = percentile(keys, 0.99) / percentile(echoes, 0.99);
    allMet = allMet && median <= kMedianGoal && tail <= kTailGoal;
    std::printf("| %s | %.4f | %.2f | %.3f / %.3f ms | %.3f / %.3f ms | %.3f %s / %.3f %s | "
                "%.3f / %.3f | %.3f / %.3f ms |\n",
                nameOf(k), 100 * (b.cpu - a.cpu) / seconds,
                static_cast<double>(b.wakeUps - a.wakeUps) / seconds, percentile(keys, 0.5),
                percentile(keys, 0.99), percentile(echoes, 0.5), percentile(echoes, 0.99), median,
                verdict(median <= kMedianGoal), tail, verdict(tail <= kTailGoal),
                percentile(echoesAgain, 0.5) / percentile(echoes, 0.5),
                percentile(echoesAgain, 0.99) / percentile(echoes, 0.99), percentile(hangUps, 0.5),
                percentile(hangUps, 0.99));
  }
  std::printf("key to answer beside the read-and-echo program, %d keys each on every kind of line: "
              "goal (median within %.2f x, 99th within %.2f x) %s\n",
              kKeys, kMedianGoal, kTailGoal, allMet ? "met" : "MISSED");
  return 0;
}
