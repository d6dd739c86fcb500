// The sysop's console on Windows, on a console of the test's making behind the calls the door
// makes (terminal_calls_win32.h): its window fitted to 80 x 25 as the console's rules allow, and
// its keys, none of which is lost to a small buffer.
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

// The console's rules, as Windows keeps them: the window inside the buffer and no larger than
// the screen has room for; the buffer never smaller than the window.
struct FakeConsole {
  DWORD processes = 1;
  COORD buffer{80, 25};
  SMALL_RECT window{0, 0, 79, 24};
  COORD largest{200, 60};
  bool refuse = false;  // every change refused
  int changes = 0;
  std::vector<std::string> broken;  // calls the real console would refuse
  std::deque<INPUT_RECORD> input;
};

FakeConsole* console = nullptr;

DWORD WINAPI fakeProcessList(LPDWORD, DWORD) { return console->processes; }

BOOL WINAPI fakeGetInfo(HANDLE, PCONSOLE_SCREEN_BUFFER_INFO info) {
  *info = CONSOLE_SCREEN_BUFFER_INFO{};
  info->dwSize = console->buffer;
  info->srWindow = console->window;
  info->wAttributes = 7;
  return TRUE;
}

COORD WINAPI fakeLargest(HANDLE) { return console->largest; }

BOOL WINAPI fakeSetBufferSize(HANDLE, COORD size) {
  ++console->changes;
  if (console->refuse) return FALSE;
  if (size.X <= console->window.Right || size.Y <= console->window.Bottom) {
    console->broken.push_back("a buffer of " + std::to_string(size.X) + " x " + std::to_string(size.Y) +
                              " smaller than the window");
    return FALSE;
  }
  console->buffer = size;
  return TRUE;
}

BOOL WINAPI fakeSetWindow(HANDLE, BOOL absolute, const SMALL_RECT* r) {
  ++console->changes;
  if (console->refuse) return FALSE;
  int width = r->Right - r->Left + 1, height = r->Bottom - r->Top + 1;
  if (!absolute || r->Left < 0 || r->Top < 0 || r->Right >= console->buffer.X || r->Bottom >= console->buffer.Y ||
      width > console->largest.X || height > console->largest.Y || width <= 0 || height <= 0) {
    console->broken.push_back("a window of " + std::to_string(width) + " x " + std::to_string(height) + " at row " +
                              std::to_string(r->Top) + " in a buffer of " + std::to_string(console->buffer.X) +
                              " x " + std::to_string(console->buffer.Y));
    return FALSE;
  }
  console->window = *r;
  return TRUE;
}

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
    consoleCalls() = ConsoleCalls{fakeProcessList, fakeGetInfo,     fakeLargest, fakeSetBufferSize,
                                  fakeSetWindow,   fakeInputEvents, fakeReadInput, fakeWait};
  }
  void TearDown() override {
    useKeyboard(nullptr);
    consoleCalls() = systemConsoleCalls();
    console = nullptr;
  }
  FakeConsole fake;
};

// [SECTION] The window

struct Fit {
  const char* what;
  DWORD processes;
  COORD buffer;
  SMALL_RECT window;
  COORD largest;
  COORD bufferAfter;
  SMALL_RECT windowAfter;
};

std::string describe(COORD buffer, SMALL_RECT w) {
  return "buffer " + std::to_string(buffer.X) + " x " + std::to_string(buffer.Y) + ", window " +
         std::to_string(w.Right - w.Left + 1) + " x " + std::to_string(w.Bottom - w.Top + 1) + " at column " +
         std::to_string(w.Left) + ", row " + std::to_string(w.Top);
}

TEST_F(ConsoleTest, TheWindowIs80By25WhereTheConsoleAllows) {
  const Fit fits[] = {
      {"already 80 x 25", 1, {80, 25}, {0, 0, 79, 24}, {200, 60}, {80, 25}, {0, 0, 79, 24}},
      {"a terminal's 100 x 30, as Wine has it", 1, {100, 30}, {0, 0, 99, 29}, {100, 30}, {80, 30}, {0, 0, 79, 24}},
      {"a shell's window with scrollback", 1, {120, 9001}, {0, 100, 119, 129}, {200, 60}, {80, 9001}, {0, 100, 79, 124}},
      {"at the scrollback's end", 1, {120, 9001}, {0, 8971, 119, 9000}, {200, 60}, {80, 9001}, {0, 8971, 79, 8995}},
      {"too small", 1, {60, 20}, {0, 0, 59, 19}, {200, 60}, {80, 25}, {0, 0, 79, 24}},
      {"short at the buffer's end, growing", 1, {80, 9001}, {0, 8981, 79, 9000}, {200, 60}, {80, 9001}, {0, 8976, 79, 9000}},
      {"wider and shorter", 1, {132, 20}, {0, 0, 131, 19}, {200, 60}, {80, 25}, {0, 0, 79, 24}},
      {"scrolled sideways", 1, {200, 300}, {50, 10, 149, 39}, {200, 60}, {80, 300}, {0, 10, 79, 34}},
      {"a screen with room for less", 1, {60, 20}, {0, 0, 59, 19}, {70, 22}, {70, 22}, {0, 0, 69, 21}},
      {"shared with the shell", 2, {120, 9001}, {0, 100, 119, 129}, {200, 60}, {120, 9001}, {0, 100, 119, 129}},
  };
  for (const Fit& f : fits) {
    SCOPED_TRACE(f.what);
    fake = FakeConsole{};
    fake.processes = f.processes;
    fake.buffer = f.buffer;
    fake.window = f.window;
    fake.largest = f.largest;
    fitWindow(kConsole);
    EXPECT_EQ(describe(fake.buffer, fake.window), describe(f.bufferAfter, f.windowAfter));
    EXPECT_TRUE(fake.broken.empty()) << "a call the console refuses: " << fake.broken.front();
  }
}

TEST_F(ConsoleTest, AConsoleThatRefusesStaysAsItIs) {
  fake.buffer = {100, 30};
  fake.window = {0, 0, 99, 29};
  fake.refuse = true;
  fitWindow(kConsole);
  EXPECT_EQ(describe(fake.buffer, fake.window), describe({100, 30}, {0, 0, 99, 29}));
  EXPECT_EQ(fake.changes, 1) << "after the first refusal the door asks no more";
}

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
