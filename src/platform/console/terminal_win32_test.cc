// The sysop's console on Windows, on a console of the test's making behind the calls the door
// makes (terminal_calls_win32.h): its keys, none of which is lost to a small buffer.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/console/terminal_calls_win32.h"
#include "platform/console/terminal_system.h"
#include "platform/console/terminal_system_win32.h"

namespace vk::platform::terminal::system {
namespace {

// [SECTION] A console of the test's making

struct FakeConsole {
  std::deque<INPUT_RECORD> input;
};

FakeConsole* console = nullptr;

BOOL WINAPI fakeInputEvents(HANDLE, LPDWORD n) {
  *n = static_cast<DWORD>(console->input.size());
  return TRUE;
}

BOOL WINAPI fakeReadInput(HANDLE, PINPUT_RECORD records, DWORD room, LPDWORD got) {
  *got = 0;
  while (*got < room && !console->input.empty()) {
    records[(*got)++] = console->input.front();
    console->input.pop_front();
  }
  return TRUE;
}

DWORD WINAPI fakeWait(HANDLE, DWORD) { return console->input.empty() ? WAIT_TIMEOUT : WAIT_OBJECT_0; }

// A dummy handle: the calls it goes to are the test's.
HANDLE const kConsole = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1234));

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console = &fake;
    consoleCalls() = ConsoleCalls{fakeInputEvents, fakeReadInput, fakeWait};
  }
  void TearDown() override {
    useKeyboard(nullptr);
    consoleCalls() = systemConsoleCalls();
    console = nullptr;
  }
  FakeConsole fake;
};

// [SECTION] The keys

INPUT_RECORD keyDown(wchar_t ch, WORD virtualKey, WORD repeat, bool down = true) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down;
  r.Event.KeyEvent.wRepeatCount = repeat;
  r.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  r.Event.KeyEvent.uChar.UnicodeChar = ch;
  return r;
}

INPUT_RECORD focus() {
  INPUT_RECORD r{};
  r.EventType = FOCUS_EVENT;
  return r;
}

struct Keys {
  const char* what;
  std::vector<INPUT_RECORD> records;
  size_t capacity;
  std::string expected;
};

TEST_F(ConsoleTest, EveryKeyComesWhateverTheReadersRoom) {
  const Keys cases[] = {
      {"a key held down: one record, repeated 300 times", {keyDown(L'x', 'X', 300)}, 7, std::string(300, 'x')},
      {"an arrow held down, its sequences cut by the reads",
       {keyDown(0, VK_UP, 100)},
       5,
       [] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "\x1b[A";
         return s;
       }()},
      {"keys among other records, in order",
       {keyDown(L'a', 'A', 1), keyDown(L'a', 'A', 1, false), focus(), keyDown(L'b', 'B', 3), keyDown(0x00E9, 0, 2),
        keyDown(0, VK_F1, 1)},
       2,
       "abbb\xc3\xa9\xc3\xa9\x1bOP"},
      {"more records than one read of the console takes", std::vector<INPUT_RECORD>(40, keyDown(L'z', 'Z', 2)), 64,
       std::string(80, 'z')},
  };
  for (const Keys& k : cases) {
    SCOPED_TRACE(k.what);
    useKeyboard(kConsole);
    fake.input.assign(k.records.begin(), k.records.end());
    std::string read;
    std::vector<char> buffer(k.capacity);
    int reads = 0;
    for (size_t n; (n = readKeys(buffer.data(), buffer.size())) > 0 && reads < 10000; ++reads) {
      read.append(buffer.data(), n);
      ASSERT_LE(n, k.capacity);
      // Keys taken from the console and kept count as keys that wait, for keysWithin and for the
      // door's wait, as much as the records still in the console.
      bool more = read.size() < k.expected.size();
      EXPECT_EQ(keysKept() || !fake.input.empty(), more);
      if (more) {
        EXPECT_TRUE(keysWithin(0));
      }
    }
    EXPECT_EQ(read, k.expected);
    EXPECT_FALSE(keysKept());
    EXPECT_FALSE(keysWithin(0));
  }
}

TEST_F(ConsoleTest, AKeyAfterALookThatFoundNoneComesOnceAWaitSaysSo) {
  useKeyboard(kConsole);
  char buffer[8];
  for (wchar_t key : std::wstring(L"abcdefghij")) {
    ASSERT_EQ(readKeys(buffer, sizeof buffer), 0u);
    fake.input.push_back(keyDown(key, 0, 1));
    noteKeyboardWait(true);
    ASSERT_EQ(readKeys(buffer, sizeof buffer), 1u);
    EXPECT_EQ(buffer[0], static_cast<char>(key));
  }
  for (wchar_t key : std::wstring(L"klmnopqrst")) {
    ASSERT_EQ(readKeys(buffer, sizeof buffer), 0u);
    fake.input.push_back(keyDown(key, 0, 1));
    ASSERT_TRUE(keysWithin(0));
    ASSERT_EQ(readKeys(buffer, sizeof buffer), 1u);
    EXPECT_EQ(buffer[0], static_cast<char>(key));
  }
}

}  // namespace
}  // namespace vk::platform::terminal::system
