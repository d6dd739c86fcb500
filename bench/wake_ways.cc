// How the ways a program can wait for a caller's key compare on this machine, with nothing else to
// do: each answers a byte with the byte, after waiting in its own way, on a socket pair and on a
// pseudo-terminal, and each is set beside a blocking read on the same kind of line, their keys
// taken in turns on one processor (the caller on another), as bench_line_kinds takes the door's.
// The blocking read beside a second blocking read shows how far two identical programs stray apart
// here; the last way answers with as many bytes as the door's pass draws, to show what the size of
// the answer costs.
//
//   build/bench_wake_ways [keys]       (default 2000)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"

namespace {

using namespace vk::bench;

enum class Way {
  blockingRead,
  pollThenRead,
  pollWithTimeOut,
  pollWithStopPipe,
  epollWithStopPipe,
  pollWithStopPipeAPassBack
};

enum class Line { socketPair, pseudoTerminal };

// About what the door writes for one pass of the fight: cursor moves, colours and characters.
constexpr size_t kPassBytes = 100;

const char* nameOf(Way w) {
  switch (w) {
    case Way::blockingRead: return "a second blocking read";
    case Way::pollThenRead: return "poll on the line, then a read";
    case Way::pollWithTimeOut: return "poll with a 1 s time-out, then a read";
    case Way::pollWithStopPipe:
      return "poll on the line and a stop pipe, 1 s time-out, then a read";
    case Way::epollWithStopPipe:
      return "epoll on the line and a stop pipe, 1 s time-out, then a read";
    case Way::pollWithStopPipeAPassBack:
      return "poll on the line and a stop pipe, 1 s time-out, then a read; 100 bytes back";
  }
  return "";
}

[[noreturn]] void answer(int line, Way way) {
  int stop[2];
  if (pipe(stop) != 0) _exit(1);
  int ep = epoll_create1(0);
  for (int fd : {line, stop[0]}) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
  }
  for (;;) {
    switch (way) {
      case Way::blockingRead: break;
      case Way::pollThenRead: {
        pollfd p{line, POLLIN, 0};
        poll(&p, 1, -1);
        break;
      }
      case Way::pollWithTimeOut: {
        pollfd p{line, POLLIN, 0};
        poll(&p, 1, 1000);
        break;
      }
      case Way::pollWithStopPipe:
      case Way::pollWithStopPipeAPassBack: {
        pollfd p[2] = {{line, POLLIN, 0}, {stop[0], POLLIN, 0}};
        poll(p, 2, 1000);
        break;
      }
      case Way::epollWithStopPipe: {
        epoll_event e[2];
        epoll_wait(ep, e, 2, 1000);
        break;
      }
    }
    // Every way but the blocking read has its line non-blocking: it reads after its wait said.
    static char answerBytes[kPassBytes];
    ssize_t n = read(line, answerBytes, 1);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;  // a pseudo-terminal's end is EIO
    if (n < 0) _exit(0);
    size_t size = way == Way::pollWithStopPipeAPassBack ? kPassBytes : 1;
    if (n == 0 || write(line, answerBytes, size) != static_cast<ssize_t>(size)) _exit(0);
  }
}

// The two ends of a line of the kind: the answering program's and the caller's.
void openLine(Line kind, int ends[2]) {
  if (kind == Line::socketPair) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::exit(2);
    return;
  }
  if (openpty(&ends[1], &ends[0], nullptr, nullptr, nullptr) != 0) std::exit(2);
  for (int i = 0; i < 2; ++i) {
    termios t{};
    tcgetattr(ends[i], &t);
    cfmakeraw(&t);
    tcsetattr(ends[i], TCSANOW, &t);
    fcntl(ends[i], F_SETFD, FD_CLOEXEC);
  }
}

struct Answerer {
  pid_t pid = -1;
  int caller = -1;
  size_t expected = 1;  // bytes of an answer

  Answerer(Line kind, Way way, int cpu)
      : expected(way == Way::pollWithStopPipeAPassBack ? kPassBytes : 1) {
    int pair[2];
    openLine(kind, pair);
    pid = fork();
    if (pid == 0) {
      pinTo(cpu);
      close(pair[1]);
      if (way != Way::blockingRead) fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
      answer(pair[0], way);
    }
    close(pair[0]);
    caller = pair[1];
  }

  // The time from a byte sent to the answer's arrival (ms), or -1.
  double key() {
    char c = 'k';
    auto t0 = Clock::now();
    if (write(caller, &c, 1) != 1) return -1;
    pollfd p{caller, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return -1;
    auto t1 = Clock::now();  // the first byte of the answer is there
    // The whole answer read before the next key, however it arrives.
    char answerBytes[kPassBytes];
    size_t got = 0, size = expected;
    while (got < size) {
      ssize_t n = read(caller, answerBytes, sizeof answerBytes);
      if (n <= 0) return -1;
      got += static_cast<size_t>(n);
      if (got < size && (poll(&p, 1, 5000) <= 0)) return -1;
    }
    return ms(t1 - t0);
  }

  ~Answerer() {
    close(caller);
    waitpid(pid, nullptr, 0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int keys = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (keys < 100) keys = 100;
  // The answering programs on one processor, the caller on another, as bench_line_kinds places the
  // door and the echoes.
  int programsCpu = choosePlaces().programs;
  signal(SIGPIPE, SIG_IGN);
  std::printf("| line | way of waiting | its key to answer, median / 99th | blocking read's | "
              "way / blocking read, median / 99th |\n|---|---|---|---|---|\n");
  for (Line kind : {Line::socketPair, Line::pseudoTerminal}) {
    for (Way way :
         {Way::blockingRead, Way::pollThenRead, Way::pollWithTimeOut, Way::pollWithStopPipe,
          Way::epollWithStopPipe, Way::pollWithStopPipeAPassBack}) {
      Answerer yardstick(kind, Way::blockingRead, programsCpu), other(kind, way, programsCpu);
      Answerer* both[] = {&yardstick, &other};
      std::vector<double> times[2];
      for (int i = 0; i < keys + 50; ++i) {
        for (int turn = 0; turn < 2; ++turn) {
          int which = (i + turn) % 2;
          double t = both[which]->key();
          if (t < 0) {
            std::fprintf(stderr, "%s: no answer\n", nameOf(way));
            return 3;
          }
          if (i >= 50) times[which].push_back(t);  // the first keys warm both up
          usleep(2000);
        }
      }
      double median = percentile(times[1], 0.5), tail = percentile(times[1], 0.99);
      double median0 = percentile(times[0], 0.5), tail0 = percentile(times[0], 0.99);
      std::printf("| %s | %s | %.3f / %.3f ms | %.3f / %.3f ms | %.3f / %.3f |\n",
                  kind == Line::socketPair ? "socket pair" : "pseudo-terminal", nameOf(way), median,
                  tail, median0, tail0, median / median0, tail / tail0);
    }
  }
  return 0;
}
