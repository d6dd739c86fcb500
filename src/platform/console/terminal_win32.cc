#include "platform/console/terminal_system.h"
#include "platform/console/terminal_system_win32.h"

#include <windows.h>

#include <string>

#include "platform/stop_win32.h"

namespace vk::platform::terminal::system {

namespace {

struct Handles {
  HANDLE out = nullptr;
  DWORD savedOutMode = 0;
  UINT savedOutputCp = 0;
  HANDLE in = nullptr;  // the console's keyboard, when standard input is the console
  DWORD savedInMode = 0;
  bool took = false;
};

Handles handles;

bool isConsole(HANDLE h, DWORD& mode) { return h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode); }

void takeKeyboard() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!isConsole(in, mode)) return;
  handles.savedInMode = mode;
  // Keys at once and unechoed, size changes reported; Ctrl-C and Ctrl-Break stay the
  // console's control events, which end the door the orderly way. No quick edit: a sysop
  // selecting text would hold every write to the console, and the door with it.
  DWORD raw = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
  if (!SetConsoleMode(in, raw)) return;
  handles.in = in;
}

// What a terminal sends for a key without a character, for the key decoder; empty for none.
const char* sequenceOf(WORD key) {
  switch (key) {
    case VK_UP: return "\x1b[A";
    case VK_DOWN: return "\x1b[B";
    case VK_RIGHT: return "\x1b[C";
    case VK_LEFT: return "\x1b[D";
    case VK_HOME: return "\x1b[H";
    case VK_END: return "\x1b[F";
    case VK_INSERT: return "\x1b[2~";
    case VK_DELETE: return "\x1b[3~";
    case VK_PRIOR: return "\x1b[5~";
    case VK_NEXT: return "\x1b[6~";
    case VK_F1: return "\x1bOP";
    case VK_F2: return "\x1bOQ";
    case VK_F3: return "\x1bOR";
    case VK_F4: return "\x1bOS";
    case VK_F5: return "\x1b[15~";
    case VK_F6: return "\x1b[17~";
    case VK_F7: return "\x1b[18~";
    case VK_F8: return "\x1b[19~";
    case VK_F9: return "\x1b[20~";
    case VK_F10: return "\x1b[21~";
    default: return "";
  }
}

// The UTF-8 of one UTF-16 unit (a lone surrogate is dropped: code page 437 has no such glyph).
void appendUtf8(wchar_t c, std::string& out) {
  auto u = static_cast<unsigned>(c);
  if (u >= 0xD800 && u <= 0xDFFF) return;
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

bool outputIsTerminal() {
  DWORD mode = 0;
  return isConsole(GetStdHandle(STD_OUTPUT_HANDLE), mode);
}

bool take() {
  handles.out = GetStdHandle(STD_OUTPUT_HANDLE);
  GetConsoleMode(handles.out, &handles.savedOutMode);
  SetConsoleMode(handles.out, handles.savedOutMode | ENABLE_PROCESSED_OUTPUT |
                                  ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN);
  // Code page 437 for anything else written to the console meanwhile; the door's own drawing
  // goes as Unicode, whatever the code page.
  handles.savedOutputCp = GetConsoleOutputCP();
  SetConsoleOutputCP(437);
  handles.took = true;
  takeKeyboard();
  return handles.in != nullptr;
}

bool size(int& rows, int& columns) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handles.out, &info)) return false;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  return true;
}

long write(std::string_view bytes) {
  if (bytes.empty()) return 0;
  // The drawing is UTF-8, written as the console's own wide characters. A console write takes
  // everything: it never waits for a reader.
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return -1;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  size_t done = 0;
  while (done < wide.size()) {
    DWORD written = 0;
    if (!WriteConsoleW(handles.out, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written,
                       nullptr) ||
        written == 0) {
      return -1;
    }
    done += written;
  }
  return static_cast<long>(bytes.size());
}

void waitWritable(int millis) { (void)millis; }  // a console write never waits

size_t readKeys(char* buffer, size_t capacity) {
  if (!handles.in) return 0;
  std::string keys;
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(handles.in, &waiting) || waiting == 0) break;
    INPUT_RECORD records[16];
    DWORD got = 0;
    if (!ReadConsoleInputW(handles.in, records, 16, &got) || got == 0) break;
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& r = records[i];
      if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) noteResize();
      if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) continue;
      const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
      std::string one;
      if (k.uChar.UnicodeChar != 0) {
        appendUtf8(k.uChar.UnicodeChar, one);
      } else {
        one = sequenceOf(k.wVirtualKeyCode);
      }
      for (WORD n = 0; n < (k.wRepeatCount ? k.wRepeatCount : 1); ++n) keys += one;
    }
    if (keys.size() >= capacity) break;
  }
  size_t n = keys.size() < capacity ? keys.size() : capacity;
  keys.copy(buffer, n);
  return n;
}

bool keysWithin(int millis) {
  if (!handles.in) return false;
  return WaitForSingleObject(handles.in, static_cast<DWORD>(millis)) == WAIT_OBJECT_0;
}

void giveBack() {
  if (handles.in) SetConsoleMode(handles.in, handles.savedInMode | ENABLE_EXTENDED_FLAGS);
  if (handles.took) {
    SetConsoleMode(handles.out, handles.savedOutMode);
    if (handles.savedOutputCp) SetConsoleOutputCP(handles.savedOutputCp);
  }
  handles = Handles{};
}

int inputFd() { return handles.in ? 0 : -1; }

int outputFd() { return -1; }

HANDLE inputHandle() { return handles.in; }

}  // namespace vk::platform::terminal::system
