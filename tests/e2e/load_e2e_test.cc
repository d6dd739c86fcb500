// A hundred doors at once, each on its own node and line, each caller playing a whole game.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/door_harness.h"

namespace {

using vk::testing::DoorNode;
using vk::testing::Drop;

TEST(LoadEndToEnd, AHundredDoorsAtOnce) {
  constexpr int kDoors = 100;
  std::vector<std::unique_ptr<DoorNode>> nodes;
  for (int i = 0; i < kDoors; ++i) {
    // Below-zero hit points: the first key ends the fight with both result screens.
    nodes.push_back(std::make_unique<DoorNode>(Drop::doorSys, -1, 1000 * i, false));
  }
  for (auto& n : nodes) n->start();
  std::mutex mutex;
  std::vector<std::string> problems;
  std::vector<std::thread> callers;
  for (int i = 0; i < kDoors; ++i) {
    callers.emplace_back([&, i] {
      DoorNode& n = *nodes[static_cast<size_t>(i)];
      std::string problem;
      if (!n.enterArena()) problem = "never reached the arena";
      if (problem.empty()) n.pass('x');
      if (problem.empty() && !n.waitFor("dragged from the pit", 10000)) problem = "no lose screen";
      int status = problem.empty() ? n.finish() : -1;
      if (problem.empty() && status != 0) problem = "status " + std::to_string(status);
      if (problem.empty() && n.record() != vk::testing::sampleRecord(-1, 1000L * i + 1000)) {
        problem = "wrong record";
      }
      if (!problem.empty()) {
        std::lock_guard<std::mutex> lock(mutex);
        problems.push_back("door " + std::to_string(i) + ": " + problem);
      }
    });
  }
  for (auto& t : callers) t.join();
  for (const auto& p : problems) ADD_FAILURE() << p;
}

}  // namespace
