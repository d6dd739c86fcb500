// Malformed files through the real door: drop files, character records and screen files that
// are empty, garbage, huge, cut short or oddly ended. The door ends as it should (at once, or
// when the caller hangs up), with status 0, and never touches the record on the way.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/door_harness.h"
#include "support/drop_files.h"

namespace {

using vk::testing::DoorNode;
using vk::testing::Drop;

struct Malformed {
  std::string name;
  std::string file;  // which file of the node is replaced
  std::string bytes;
};

std::string garbage(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

std::string cutAtLine(const std::string& text, int lines) {
  size_t at = 0;
  for (int i = 0; i < lines && at != std::string::npos; ++i) at = text.find('\n', at) + 1;
  return text.substr(0, at);
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

std::vector<Malformed> cases() {
  std::string doorSys = vk::testing::joinLines(vk::testing::doorSysLines());
  std::string record = vk::testing::sampleRecord(10, 3000);
  std::string screen = vk::testing::readFile(std::string(VK_SCREENS_DIR) + "/vkarena1.ans");
  std::string tenMegabytes(10 << 20, 'x');
  std::vector<Malformed> all;
  const std::pair<std::string, std::string> files[] = {
      {"DOOR.SYS", doorSys}, {"node3.def", record}, {"vkarena1.ans", screen}};
  for (const auto& [file, good] : files) {
    all.push_back({file + " empty", file, ""});
    all.push_back({file + " garbage", file, garbage(4096, 1)});
    all.push_back({file + " a 10 MB line", file, tenMegabytes + "\r\n" + good});
    all.push_back({file + " NUL bytes", file, replaceAll(good, "a", std::string(1, '\0'))});
    all.push_back({file + " 40-digit numbers", file,
                   replaceAll(good, "3", std::string(40, '9'))});
    all.push_back({file + " CR-only line ends", file, replaceAll(good, "\r\n", "\r")});
    all.push_back({file + " LF-only line ends", file, replaceAll(good, "\r\n", "\n")});
    all.push_back({file + " blanks at the end", file, good + "   \t  "});
    int lines = static_cast<int>(std::count(good.begin(), good.end(), '\n'));
    for (int n = 1; n < lines; ++n) {
      all.push_back({file + " cut after line " + std::to_string(n), file, cutAtLine(good, n)});
    }
  }
  return all;
}

bool showsThePrompt(const vk::testing::VtScreen& screen) {
  for (int r = 1; r <= 25; ++r) {
    if (screen.rowText(r).find("Press A Key") != std::string::npos) return true;
  }
  return false;
}

// Runs the door on the node with the one file replaced, and ends it the way a caller would.
std::string runMalformed(const Malformed& m) {
  DoorNode node(Drop::doorSys, 10, 3000, false);
  vk::testing::writeFile(node.dir.at(m.file), m.bytes);
  std::string recordBefore = node.record();
  node.start();
  // Let it go as far as it goes: the end, or waiting for a key at the pause prompt, on the line
  // (the caller hangs up) or on the sysop's screen for a caller at the console (the sysop ends
  // it).
  int status = -1;
  bool ended = false, onTheLine = false, atTheConsole = false;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ended && !onTheLine && !atTheConsole && std::chrono::steady_clock::now() < until) {
    ended = node.door.endsWithin(5, status);
    onTheLine = !ended && node.waitFor("Press A Key", 5);
    atTheConsole = !ended && !onTheLine && showsThePrompt(*node.sysopScreen());
  }
  if (!ended && !atTheConsole) {
    node.line.hangUp();
    ended = node.door.endsWithin(3000, status);
  }
  if (!ended) {
    kill(node.door.pid, SIGTERM);
    status = node.door.wait(3000);
  }
  std::string problem;
  if (status != 0) problem += " status " + std::to_string(status);
  if (m.file != "node3.def" && node.record() != recordBefore) problem += " the record changed";
  if (m.file == "node3.def" && node.record() != m.bytes) problem += " the record was touched";
  return problem;
}

TEST(MalformedEndToEnd, EveryFileEndsCleanly) {
  std::vector<Malformed> all = cases();
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::vector<std::string> problems;
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < all.size(); i = next++) {
        std::string problem = runMalformed(all[i]);
        if (problem.empty()) continue;
        std::lock_guard<std::mutex> lock(mutex);
        problems.push_back(all[i].name + ":" + problem);
      }
    });
  }
  for (auto& t : workers) t.join();
  for (const auto& p : problems) ADD_FAILURE() << p;
  std::printf("malformed files: %zu cases\n", all.size());
}

}  // namespace
