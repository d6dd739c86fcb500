// The record's write-back after a won duel, as one door does it alone and as many doors do it
// at once on one record: each door a process of its own that adds 1000 under the record's lock,
// all of them let go at the same moment. For each door, the time from that moment until its
// reward is on disk.
//
//   build/bench_write_back DIR [rounds]     (default 10)
// DIR is where the record goes (a directory on the disk the nodes use: build/, say); the
// benchmark's own directory in it is removed afterwards.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/failure.h"
#include "game/character_record.h"

namespace {

using vk::bench::Clock;
using vk::bench::ms;
using vk::bench::percentile;

const char* const kRecord =
    "Nightjar\r\n 125400 \r\nSellsword of Dunmarrow\r\n 7 \r\n 14 \r\n 100 \r\n 12 \r\n 9 \r\n 5400 \r\n"
    " 0 \r\n 18250 \r\n 3 \r\n 2 \r\n 1 \r\n 0 \r\nVoss, Aldric\r\n 5 \r\nLongsword\r\n 8 \r\n"
    "Chainmail\r\n\r\nNorth Tower\r\n-2 \r\n 99 \r\nBorn under the red moon\r\n";

struct Round {
  std::vector<double> doorMillis;  // each door's time from the start to its reward written
  double allMillis = 0;            // until the last door was done
  bool right = false;              // every reward in the record, no door failed
};

Round race(int doors) {
  vk::bench::writeAll("node3.def", kRecord);
  int go[2], times[2];
  if (pipe(go) != 0 || pipe(times) != 0) std::exit(1);
  std::vector<pid_t> pids;
  for (int i = 0; i < doors; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      close(times[0]);
      char b;
      if (read(go[0], &b, 1) != 0) _exit(3);  // all start when the pipe closes
      auto t0 = Clock::now();
      try {
        vk::game::addReward("node3.def", 1000);
      } catch (const vk::Failure&) {
        _exit(4);
      }
      double took = ms(Clock::now() - t0);
      if (write(times[1], &took, sizeof took) != static_cast<ssize_t>(sizeof took)) _exit(5);
      _exit(0);
    }
    pids.push_back(pid);
  }
  close(go[0]);
  close(times[1]);
  auto t0 = Clock::now();
  close(go[1]);
  Round r;
  double took = 0;
  while (read(times[0], &took, sizeof took) == static_cast<ssize_t>(sizeof took)) r.doorMillis.push_back(took);
  r.allMillis = ms(Clock::now() - t0);
  close(times[0]);
  bool failed = false;
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  r.right = !failed && static_cast<int>(r.doorMillis.size()) == doors &&
            vk::game::readCharacterRecord("node3.def").rewardTotal == 1000 * doors;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [rounds]\n", argv[0]);
    return 2;
  }
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  std::string dir = std::string(argv[1]) + "/bench-write-back-XXXXXX";
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) {
    std::perror(dir.c_str());
    return 1;
  }
  std::printf("write-back of a won duel's reward, %d rounds each, in %s\n", rounds, argv[1]);
  std::printf("%-28s %12s %12s %12s %14s\n", "doors on one record", "median ms", "99th ms", "max ms", "all done ms");
  bool allRight = true;
  for (int doors : {1, 10, 100}) {
    std::vector<double> each, all;
    for (int i = 0; i < rounds; ++i) {
      Round r = race(doors);
      allRight &= r.right;
      each.insert(each.end(), r.doorMillis.begin(), r.doorMillis.end());
      all.push_back(r.allMillis);
    }
    std::string name = doors == 1 ? "1 (no contention)" : std::to_string(doors) + " at once";
    std::printf("%-28s %12.2f %12.2f %12.2f %14.2f\n", name.c_str(), percentile(each, 0.5), percentile(each, 0.99),
                percentile(each, 1.0), percentile(all, 0.5));
  }
  unlink("node3.def");
  std::string own = dir.substr(dir.rfind('/') + 1);
  if (chdir("..") != 0 || rmdir(own.c_str()) != 0) std::perror(dir.c_str());
  if (!allRight) {
    std::printf("a reward was lost or a door failed\n");
    return 1;
  }
  return 0;
}
