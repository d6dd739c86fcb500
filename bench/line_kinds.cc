// The door's figures on every kind of line, in one table: a serial line (a pseudo-terminal
// linked as COM2), a socket handed down with a DOOR32.SYS, --stdio on a pseudo-terminal and on a
// TCP connection, and --connect to a listener. For each: the processor time and wake-ups of a
// door waiting for a key, the time from a caller's key to the first byte of the answer, and the
// time from the caller's hang-up to the door's exit. The door runs headless, as most BBS nodes do.
//
//   build/bench_line_kinds build/vkarena screens sample [seconds]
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

std::string door, screensDir, sampleDir;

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

struct Node {
  std::string dir;
  pid_t pid = -1;
  int caller = -1;
  std::string got;

  explicit Node(Kind kind) {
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

    std::vector<std::string> args{door};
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
        args.push_back("DOOR.SYS");
        break;
      }
      case Kind::door32: {
        int pair[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
        caller = pair[1];
        childsEnd = pair[0];
        args.push_back("DOOR32.SYS");
        break;
      }
      case Kind::stdioPty: {
        termios raw{};
        cfmakeraw(&raw);
        openpty(&caller, &childsEnd, nullptr, &raw, nullptr);
        args.push_back("--stdio");
        args.push_back("DOOR.SYS");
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
        args.push_back("--stdio");
        args.push_back("DOOR.SYS");
        break;
      }
      case Kind::connect: {
        int port = 0;
        listener = listenOnLoopback(port);
        args.push_back("--connect");
        args.push_back("127.0.0.1:" + std::to_string(port));
        args.push_back("DOOR.SYS");
        break;
      }
    }
    fcntl(caller, F_SETFD, FD_CLOEXEC);
    pid = fork();
    if (pid == 0) {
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DOOR SCREENS SAMPLE [seconds]\n", argv[0]);
    return 1;
  }
  door = argv[1];
  screensDir = argv[2];
  sampleDir = argv[3];
  for (std::string* p : {&door, &screensDir, &sampleDir}) {
    if (char* real = realpath(p->c_str(), nullptr)) {
      *p = real;
      free(real);
    }
  }
  double seconds = argc > 4 ? std::atof(argv[4]) : 10.0;
  signal(SIGPIPE, SIG_IGN);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("| line | idle %% of one core | wake-ups a second | key to answer, median / 99th | "
              "hang-up to exit, median / 99th |\n|---|---|---|---|---|\n");
  for (Kind k : kKinds) {
    // Idle: waiting at the pause prompt.
    Node idle(k);
    idle.waitFor(kBanner);
    usleep(200000);
    Usage a = usageOf(idle.pid);
    usleep(static_cast<useconds_t>(seconds * 1e6));
    Usage b = usageOf(idle.pid);

    // Keys in the arena, each answered by the drawing of the next pass.
    idle.send(' ');
    idle.waitFor("\x1b[0;37m flee");
    usleep(50000);
    std::vector<double> keys;
    char buf[4096];
    for (int i = 0; i < 300; ++i) {
      auto t0 = Clock::now();
      idle.send("46"[i % 2]);
      pollfd p{idle.caller, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) {
        std::fprintf(stderr, "%s: no answer to key %d\n", nameOf(k), i);
        return 3;
      }
      keys.push_back(ms(Clock::now() - t0));
      usleep(2000);
      while (poll(&p, 1, 0) > 0 && read(idle.caller, buf, sizeof buf) > 0) {
      }
    }

    std::vector<double> hangUps;
    for (int i = 0; i < 30; ++i) {
      Node n(k);
      n.waitFor(kBanner);
      usleep(2000);
      hangUps.push_back(n.hangUp());
    }
    std::printf("| %s | %.4f | %.2f | %.3f / %.3f ms | %.3f / %.3f ms |\n", nameOf(k),
                100 * (b.cpu - a.cpu) / seconds, static_cast<double>(b.wakeUps - a.wakeUps) / seconds,
                percentile(keys, 0.5), percentile(keys, 0.99), percentile(hangUps, 0.5),
                percentile(hangUps, 0.99));
  }
  return 0;
}
