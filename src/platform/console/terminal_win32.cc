#include "platform/console/terminal_system.h"
#include "platform/console/terminal_system_win32.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console/screen_model.h"
#include "platform/console/terminal_calls_win32.h"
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
  bool vt = false;  // the console takes the drawing's sequences itself
  // Drawn with the console's calls instead: the colours in force, as the sequences set them.
  WORD savedAttributes = 7;
  int fg = 7, bg = 0;
  bool bright = false;
  CONSOLE_CURSOR_INFO savedCursor{};
  // Keys read from the console that the last readKeys had no room for: the console's handle
  // tells of records, and these are records no longer.
  std::string kept;
  long emptyAt = -1;  // the coarse clock's tick when a look found no records; -1 none
};

Handles handles;

// Characters written to the console at a time at most.
constexpr size_t kWritePiece = 256;

bool isConsole(HANDLE h, DWORD& mode) { return h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode); }

// [SECTION] The window's size

SHORT shortOf(int n) { return static_cast<SHORT>(n); }

// The window at the buffer's left, `width` x `height`, its top where it was as far as the buffer
// of `bufferRows` allows.
bool placeWindow(HANDLE out, SHORT top, int width, int height, int bufferRows) {
  SHORT t = shortOf(std::min<int>(top, bufferRows - height));
  SMALL_RECT r{0, t, shortOf(width - 1), shortOf(t + height - 1)};
  return consoleCalls().setWindow(out, TRUE, &r);
}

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

bool runningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring wideOf(std::string_view bytes) {
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return wide;
}

// [SECTION] Drawing with the console's calls
// The drawing's sequences are the fixed ones of terminfo_win32.cc: the cursor placed (CSI row;col
// H), the screen cleared (CSI 2 J), colours and attributes (CSI ... m), the cursor shown or
// hidden (CSI ? 25 h/l), wrapping at the margin (CSI ? 7 h/l); each becomes the console's call.

// The console's colour bits (blue 1, green 2, red 4) for an ANSI colour (red 1, green 2, blue 4).
WORD consoleColour(int ansi) {
  return static_cast<WORD>(((ansi & 1) ? 4 : 0) | (ansi & 2) | ((ansi & 4) ? 1 : 0) | (ansi & 8));
}

void applyColours() {
  int fg = handles.fg | (handles.bright ? 8 : 0);
  SetConsoleTextAttribute(handles.out, static_cast<WORD>(consoleColour(fg) | (consoleColour(handles.bg) << 4)));
}

SMALL_RECT window() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handles.out, &info)) return SMALL_RECT{0, 0, 79, 24};
  return info.srWindow;
}

void sequence(wchar_t final, bool privateMode, const std::vector<int>& params) {
  auto param = [&](size_t i, int fallback) { return i < params.size() && params[i] > 0 ? params[i] : fallback; };
  if (privateMode) {
    bool on = final == L'h';
    if (final != L'h' && final != L'l') return;
    for (int p : params) {
      if (p == 25) {
        CONSOLE_CURSOR_INFO c{};
        GetConsoleCursorInfo(handles.out, &c);
        c.bVisible = on;
        if (c.dwSize == 0) c.dwSize = 25;
        SetConsoleCursorInfo(handles.out, &c);
      } else if (p == 7) {
        DWORD mode = 0;
        GetConsoleMode(handles.out, &mode);
        SetConsoleMode(handles.out, on ? mode | ENABLE_WRAP_AT_EOL_OUTPUT : mode & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT));
      }
    }
    return;
  }
  switch (final) {
    case L'H': {
      SMALL_RECT w = window();
      COORD at{static_cast<SHORT>(w.Left + param(1, 1) - 1), static_cast<SHORT>(w.Top + param(0, 1) - 1)};
      SetConsoleCursorPosition(handles.out, at);
      break;
    }
    case L'J': {
      if (param(0, 0) != 2) break;
      SMALL_RECT w = window();
      CONSOLE_SCREEN_BUFFER_INFO info{};
      if (!GetConsoleScreenBufferInfo(handles.out, &info)) info.wAttributes = handles.savedAttributes;
      DWORD width = static_cast<DWORD>(w.Right - w.Left + 1), done = 0;
      for (SHORT row = w.Top; row <= w.Bottom; ++row) {
        COORD from{w.Left, row};
        FillConsoleOutputCharacterW(handles.out, L' ', width, from, &done);
        FillConsoleOutputAttribute(handles.out, info.wAttributes, width, from, &done);
      }
      break;
    }
    case L'm': {
      if (params.empty()) {
        handles.fg = 7, handles.bg = 0, handles.bright = false;
      }
      for (int p : params) {
        if (p == 0) handles.fg = 7, handles.bg = 0, handles.bright = false;
        else if (p == 1) handles.bright = true;
        else if (p >= 30 && p <= 37) handles.fg = p - 30;
        else if (p >= 90 && p <= 97) handles.fg = p - 90 + 8;
        else if (p >= 40 && p <= 47) handles.bg = p - 40;
        else if (p >= 100 && p <= 107) handles.bg = p - 100 + 8;
        // 5, blink: the console has none (its bright background is no blinking).
      }
      applyColours();
      break;
    }
    default: break;
  }
}

bool writeRun(const wchar_t* text, size_t size) {
  size_t done = 0;
  while (done < size) {
    DWORD written = 0;
    if (!WriteConsoleW(handles.out, text + done, static_cast<DWORD>(size - done), &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// A line end as a terminal takes it, whatever the console's modes: CR to the first column, LF
// a row down, the buffer scrolled up a row at its bottom. That scroll is the console's own line
// feed (its output is processed while the door draws): a console shown in a terminal (Wine's)
// scrolls the terminal with it, where a moved buffer is only drawn again. The column stays, as
// a terminal's LF keeps it.
void lineControl(wchar_t c) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handles.out, &info)) return;
  COORD at = info.dwCursorPosition;
  if (c == L'\r') {
    at.X = 0;
  } else if (at.Y + 1 < info.dwSize.Y) {
    ++at.Y;
  } else {
    DWORD written = 0;
    if (!WriteConsoleW(handles.out, L"\n", 1, &written, nullptr)) return;
    if (!GetConsoleScreenBufferInfo(handles.out, &info)) return;
    at.Y = info.dwCursorPosition.Y;
  }
  SetConsoleCursorPosition(handles.out, at);
}

bool writeText(const std::wstring& text) {
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\r' && text[i] != L'\n') continue;
    if (!writeRun(text.data() + from, i - from)) return false;
    lineControl(text[i]);
    from = i + 1;
  }
  return writeRun(text.data() + from, text.size() - from);
}

bool drawWithConsoleCalls(std::string_view bytes) {
  std::wstring wide = wideOf(bytes);
  std::wstring text;
  for (size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] != L'\x1b' || i + 1 >= wide.size() || wide[i + 1] != L'[') {
      text += wide[i];
      continue;
    }
    if (!writeText(text)) return false;
    text.clear();
    size_t j = i + 2;
    bool privateMode = j < wide.size() && wide[j] == L'?';
    if (privateMode) ++j;
    std::vector<int> params;
    int value = -1;
    for (; j < wide.size(); ++j) {
      wchar_t c = wide[j];
      if (c >= L'0' && c <= L'9') {
        value = (value < 0 ? 0 : value * 10) + (c - L'0');
      } else if (c == L';') {
        params.push_back(value < 0 ? 0 : value);
        value = -1;
      } else {
        break;
      }
    }
    if (value >= 0) params.push_back(value);
    if (j >= wide.size()) break;
    sequence(wide[j], privateMode, params);
    i = j;
  }
  return writeText(text);
}

}  // namespace

bool outputIsTerminal() {
  DWORD mode = 0;
  return isConsole(GetStdHandle(STD_OUTPUT_HANDLE), mode);
}

bool inputIsTerminal() {
  DWORD mode = 0;
  return isConsole(GetStdHandle(STD_INPUT_HANDLE), mode);
}

ConsoleCalls systemConsoleCalls() {
  return ConsoleCalls{GetConsoleProcessList, GetConsoleScreenBufferInfo, GetLargestConsoleWindowSize,
                      SetConsoleScreenBufferSize, SetConsoleWindowInfo, GetNumberOfConsoleInputEvents,
                      ReadConsoleInputW, WaitForSingleObject};
}

ConsoleCalls& consoleCalls() {
  static ConsoleCalls calls = systemConsoleCalls();
  return calls;
}

void fitWindow(HANDLE out) {
  ConsoleCalls& calls = consoleCalls();
  // A console that serves others too (the shell the door was started from, a BBS's own window)
  // is theirs: it stays as it is.
  DWORD processes[2];
  if (calls.processList(processes, 2) != 1) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!calls.getInfo(out, &info)) return;
  COORD largest = calls.largestWindow(out);
  int width = largest.X > 0 ? std::min<int>(kColumns, largest.X) : kColumns;
  int height = largest.Y > 0 ? std::min<int>(kRows, largest.Y) : kRows;
  SMALL_RECT was = info.srWindow;
  int wasWidth = was.Right - was.Left + 1, wasHeight = was.Bottom - was.Top + 1;
  if (wasWidth == width && wasHeight == height) return;
  // The buffer as wide as the window (nothing to scroll sideways) and at least as tall; never
  // shorter than it was, so that the window's top stays where it is and nothing that scrolled by
  // is lost. The window must fit the buffer at every step: first it shrinks where it must, then
  // the buffer changes, then the window grows where it may.
  int bufferRows = std::max<int>(info.dwSize.Y, height);
  int midWidth = std::min(wasWidth, width), midHeight = std::min(wasHeight, height);
  if ((midWidth != wasWidth || midHeight != wasHeight || was.Left != 0) &&
      !placeWindow(out, was.Top, midWidth, midHeight, info.dwSize.Y)) {
    return;
  }
  if ((info.dwSize.X != width || info.dwSize.Y != bufferRows) &&
      !calls.setBufferSize(out, COORD{shortOf(width), shortOf(bufferRows)})) {
    return;
  }
  if (midWidth != width || midHeight != height) placeWindow(out, was.Top, width, height, bufferRows);
}

bool take() {
  handles.out = GetStdHandle(STD_OUTPUT_HANDLE);
  // 80 x 25 where the console lets the door make it so; the size it ends up with is the size
  // the door draws in (size() below).
  fitWindow(handles.out);
  GetConsoleMode(handles.out, &handles.savedOutMode);
  // Virtual-terminal sequences where the console has them; Wine's console says it has, but in
  // a terminal it puts text after a cursor move in the wrong place, so there (as on a console
  // without them) the door draws with the console's own calls.
  handles.vt = !runningUnderWine() &&
               SetConsoleMode(handles.out, handles.savedOutMode | ENABLE_PROCESSED_OUTPUT |
                                               ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN);
  if (!handles.vt) {
    SetConsoleMode(handles.out, (handles.savedOutMode | ENABLE_PROCESSED_OUTPUT) &
                                    ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_WRAP_AT_EOL_OUTPUT));
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(handles.out, &info)) handles.savedAttributes = info.wAttributes;
    GetConsoleCursorInfo(handles.out, &handles.savedCursor);
  }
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
  if (!handles.vt) return drawWithConsoleCalls(bytes) ? static_cast<long>(bytes.size()) : -1;
  // The drawing is UTF-8, written as the console's own wide characters. A console write takes
  // everything: it never waits for a reader.
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return -1;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  // In pieces that each end before an escape sequence, never inside one: Wine's console loses
  // a sequence that a long write cuts at its own buffer's end, and shows the rest as text.
  size_t done = 0;
  while (done < wide.size()) {
    size_t end = wide.size();
    if (end - done > kWritePiece) {
      end = wide.rfind(L'\x1b', done + kWritePiece);
      if (end == std::wstring::npos || end <= done) end = done + kWritePiece;
    }
    while (done < end) {
      DWORD written = 0;
      if (!WriteConsoleW(handles.out, wide.data() + done, static_cast<DWORD>(end - done), &written, nullptr) ||
          written == 0) {
        return -1;
      }
      done += written;
    }
  }
  return static_cast<long>(bytes.size());
}

void waitWritable(int millis) { (void)millis; }  // a console write never waits

namespace {

// Takes the console's records while any wait and fewer than `wanted` bytes of keys are kept.
void collectKeys(size_t wanted) {
  long now = coarseMillis();
  if (handles.emptyAt == now) return;  // none came since the last look found none
  ConsoleCalls& calls = consoleCalls();
  bool tookAll = false;
  while (handles.kept.size() < wanted) {
    DWORD waiting = 0;
    INPUT_RECORD records[16];
    DWORD got = 0;
    if (!calls.inputEvents(handles.in, &waiting) || waiting == 0 ||
        !calls.readInput(handles.in, records, std::min<DWORD>(waiting, 16), &got) || got == 0) {
      tookAll = true;
      break;
    }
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
      for (WORD n = 0; n < (k.wRepeatCount ? k.wRepeatCount : 1); ++n) handles.kept += one;
    }
  }
  handles.emptyAt = tookAll ? now : -1;
}

}  // namespace

long readKeys(char* buffer, size_t capacity) {
  if (!handles.in) return 0;
  if (handles.kept.size() < capacity) collectKeys(capacity);
  size_t n = std::min(handles.kept.size(), capacity);
  handles.kept.copy(buffer, n);
  handles.kept.erase(0, n);
  return static_cast<long>(n);
}

bool keysWithin(int millis) {
  if (!handles.in) return false;
  if (!handles.kept.empty()) return true;
  bool came = consoleCalls().wait(handles.in, static_cast<DWORD>(millis)) == WAIT_OBJECT_0;
  handles.emptyAt = came ? -1 : coarseMillis();
  return came;
}

void noteKeyboardWait(bool reported) {
  if (handles.in) handles.emptyAt = reported ? -1 : coarseMillis();
}

bool keysKept() { return !handles.kept.empty(); }

void useKeyboard(HANDLE in) {
  handles.in = in;
  handles.kept.clear();
  handles.emptyAt = -1;
}

void giveBack() {
  if (handles.in) SetConsoleMode(handles.in, handles.savedInMode | ENABLE_EXTENDED_FLAGS);
  if (handles.took && !handles.vt) {
    SetConsoleTextAttribute(handles.out, handles.savedAttributes);
    if (handles.savedCursor.dwSize) SetConsoleCursorInfo(handles.out, &handles.savedCursor);
  }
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
