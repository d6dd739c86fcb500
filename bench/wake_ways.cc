// How the ways a program can wait for a caller's key compare on this machine, with nothing else
// to do: each answers a byte on a socket pair with the byte, after waiting in its own way, and
// each is set beside a blocking read, their keys taken in turns on one processor (the caller on
// another), as bench_line_kinds takes the door's. The blocking read beside a second blocking read
// shows how far two identical programs stray apart here.
//
//   build/bench_wake_ways [keys]       (default 2000)
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"

namespace {

using namespace vk::bench;

enum class Way { blockingRead, pollThenRead, pollWithTimeOut, pollWithStopPipe, epollWithStopPipe };

const char* nameOf(Way w) {
  switch (w) {
    case Way::blockingRead: return "a second blocking read";
    case Way::pollThenRead: return "poll on the line, then a read";
    case Way::pollWithTimeOut: return "poll with a 1 s time-out, then a read";
    case Way::pollWithStopPipe: return "poll on the line and a stop pipe, 1 s time-out, then a read";
    case Way::epollWithStopPipe: return "epoll on the line and a stop pipe, 1 s time-out, then a read";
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
      case Way::pollWithStopPipe: {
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
    char c;
    ssize_t n = way == Way::blockingRead ? read(line, &c, 1) : recv(line, &c, 1, MSG_DONTWAIT);
    if (n < 0) continue;
    if (n == 0 || send(line, &c, 1, MSG_NOSIGNAL) != 1) _exit(0);
  }
}

struct Answerer {
  pid_t pid = -1;
  int caller = -1;

  Answerer(Way way, int cpu) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::exit(2);
    pid = fork();
    if (pid == 0) {
      pinTo(cpu);
      close(pair[1]);
      answer(pair[0], way);
    }
    close(pair[0]);
    caller = pair[1];
  }

  // The time from a byte sent to the answer's arrival (ms), or -1.
  double key() {
    char c = 'k';
    auto t0 = Clock::now();
    if (send(caller, &c, 1, MSG_NOSIGNAL) != 1) return -1;
    pollfd p{caller, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0 || read(caller, &c, 1) != 1) return -1;
    return ms(Clock::now() - t0);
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
  // The answering programs on one processor, the caller on another, as bench_line_kinds places
  // the door and the echoes.
  int programsCpu = choosePlaces().programs;
  signal(SIGPIPE, SIG_IGN);
  std::printf("| way of waiting | its key to answer, median / 99th | blocking read's | way / blocking "
              "read, median / 99th |\n|---|---|---|---|\n");
  for (Way way : {Way::blockingRead, Way::pollThenRead, Way::pollWithTimeOut, Way::pollWithStopPipe,
                  Way::epollWithStopPipe}) {
    Answerer yardstick(Way::blockingRead, programsCpu), other(way, programsCpu);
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
    std::printf("| %s | %.3f / %.3f ms | %.3f / %.3f ms | %.3f / %.3f |\n", nameOf(way), median,
                tail, median0, tail0, median / median0, tail / tail0);
  }
  return 0;
}
