// The sysop's keyboard as the terminal's system part reads it: only what is there, and after a
// look that found nothing, not again until a wait reports keys or the coarse clock moves on. In
// a child whose standard input is a pseudo-terminal, the keyboard.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/console/terminal_system.h"
#include "support/pty_pair.h"

namespace vk::platform::terminal::system {
namespace {

// The keys that wait on the keyboard (a poll, as the wait does it, which the reader is told of).
bool keysArrive(int millis) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, millis) > 0;
}

// Each check a bit of the child's exit status.
int checkTheKeyboard(int typist) {
  int failed = 0;
  auto type = [&](const std::string& keys) {
    return ::write(typist, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  };
  char buf[64];
  if (!take()) return 1;
  // A key that comes after a look found none is read once a wait reports it, in the same tick.
  for (char key : std::string("abcdefghij")) {
    if (readKeys(buf, sizeof buf) != 0) failed |= 2;
    if (!type(std::string(1, key)) || !keysArrive(1000)) failed |= 2;
    noteKeyboardWait(true);
    if (readKeys(buf, sizeof buf) != 1 || buf[0] != key) failed |= 2;
  }
  // ... and once keysWithin saw it come.
  for (char key : std::string("klmnopqrst")) {
    if (readKeys(buf, sizeof buf) != 0) failed |= 4;
    if (!type(std::string(1, key)) || !keysWithin(1000)) failed |= 4;
    if (readKeys(buf, sizeof buf) != 1 || buf[0] != key) failed |= 4;
  }
  // Without a wait, once the tick is over.
  if (readKeys(buf, sizeof buf) != 0 || !type("u")) failed |= 8;
  size_t got = 0;
  for (int tries = 0; tries < 100 && got == 0; ++tries) {
    got = readKeys(buf, sizeof buf);
    if (got == 0) usleep(5000);
  }
  if (got != 1 || buf[0] != 'u') failed |= 8;
  // A read that fills the buffer may leave keys behind: the next look reads on.
  std::string many(40, 'x');
  if (!type(many) || !keysArrive(1000)) failed |= 16;
  usleep(20000);  // all of them there
  noteKeyboardWait(true);
  std::string read;
  for (size_t n; read.size() < many.size() && (n = readKeys(buf, 8)) > 0;) read.append(buf, n);
  if (read != many) failed |= 16;
  giveBack();
  return failed;
}

TEST(Keyboard, ReadsWhatIsThereOnceAWaitOrTheClockSaysSo) {
  vk::testing::PtyPair pty;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pty.lineSideFd(), STDIN_FILENO);
    _exit(checkTheKeyboard(pty.callerFd()));
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: no keyboard, 2: a reported wait, 4: keysWithin, 8: the tick, 16: a full read";
}

}  // namespace
}  // namespace vk::platform::terminal::system
