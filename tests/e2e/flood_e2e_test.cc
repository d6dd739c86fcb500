// A caller who floods the line with telnet's commands, as fast as a socket goes: a stop and a
// hang-up still act at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/door_harness.h"

namespace {

using vk::testing::DoorNode;
using vk::testing::Drop;
using vk::testing::Via;

TEST(FloodEndToEnd, TelnetCommandsAsFastAsTheLineGoesHoldNothing) {
  struct Case {
    const char* name;
    std::string opening;  // sent once before the flood
    std::string flood;    // sent again and again
    bool hangUp;          // the caller hangs up; else the BBS stops the door
  } cases[] = {
      {"no-operations, then a stop", "", std::string(4096, '\x00').replace(0, 4096, std::string(2048, 'x')), false},
      {"the data of an endless subnegotiation, then a stop", "\xFF\xFA\x18", std::string(4096, 'x'), false},
      {"no-operations, then a hang-up", "", "", true},
  };
  // IAC NOP over and over.
  std::string nops;
  for (int i = 0; i < 2048; ++i) nops += "\xFF\xF1";
  cases[0].flood = nops;
  cases[2].flood = nops;
  for (const auto& c : cases) {
    DoorNode node(Drop::door32, 10);
    node.via = Via::door32Socket;
    node.start();
    ASSERT_TRUE(node.waitFor("Press A Key")) << c.name;
    int fd = node.line.callerFd();
    if (!c.opening.empty()) node.line.send(c.opening);
    std::atomic<bool> flooding{true};
    std::thread flooder([&] {
      while (flooding) {
        // As fast as the door takes it, and never stuck once nobody does.
        if (::send(fd, c.flood.data(), c.flood.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
          if (errno != EAGAIN && errno != EINTR) break;
          std::this_thread::yield();
        }
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the flood is on
    int status = -1;
    if (c.hangUp) {
      flooding = false;
      flooder.join();
      node.line.hangUp();
    } else {
      kill(node.door.pid, SIGTERM);
    }
    EXPECT_TRUE(node.door.endsWithin(2000, status)) << c.name;
    EXPECT_EQ(status, 0) << c.name;
    flooding = false;
    if (flooder.joinable()) flooder.join();
    EXPECT_EQ(node.record(), node.recordBefore) << c.name;
  }
}

// A caller who reads nothing while the door sends a screen too large for the line's buffers, and
// then shuts its side of the connection: a hang-up, seen while the door waits to send.
TEST(FloodEndToEnd, AHalfCloseWhileTheDoorWaitsToSend) {
  DoorNode node(Drop::door32, 10);
  node.via = Via::door32Socket;
  std::string big = "\x1b[2J";
  while (big.size() < (4u << 20)) big += "\x1b[1;1H" + std::string(70, '\xDB') + "\r\n";
  vk::testing::writeFile(node.dir.at("vkarena1.ans"), big);
  node.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the door waits to send by now
  ASSERT_EQ(shutdown(node.line.callerFd(), SHUT_WR), 0);
  int status = -1;
  EXPECT_TRUE(node.door.endsWithin(2000, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(node.record(), node.recordBefore);
}

}  // namespace
