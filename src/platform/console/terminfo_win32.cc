#include "platform/console/terminfo.h"

#include <windows.h>

#include <string>

namespace vk::platform {

// The Windows console has no terminal database: where it takes virtual-terminal sequences
// (Windows 10 and later, Wine) it takes the fixed ones of an ANSI terminal with 16 colours.
TerminalLookup loadTerminalCaps(TerminalCaps& caps) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(out, &mode)) return TerminalLookup::cannotPlaceCursor;
  // Asked once here and put back: terminal_win32.cc switches it on for the visit.
  if (!(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    if (!SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      return TerminalLookup::cannotPlaceCursor;
    }
    SetConsoleMode(out, mode);
  }
  caps.clear = "\x1b[H\x1b[2J";
  caps.resetColours = "\x1b[0m";
  caps.bold = "\x1b[1m";
  caps.blink = "\x1b[5m";
  caps.hideCursor = "\x1b[?25l";
  caps.showCursor = "\x1b[?25h";
  caps.wrapOff = "\x1b[?7l";
  caps.wrapOn = "\x1b[?7h";
  caps.colours = 16;
  caps.autoMargins = true;
  caps.lateWrap = true;
  return TerminalLookup::found;
}

std::string cursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string setForeground(int colour) {
  if (colour < 0 || colour > 15) return {};
  return "\x1b[" + std::to_string(colour < 8 ? 30 + colour : 90 + colour - 8) + "m";
}

std::string setBackground(int colour) {
  if (colour < 0 || colour > 15) return {};
  return "\x1b[" + std::to_string(colour < 8 ? 40 + colour : 100 + colour - 8) + "m";
}

}  // namespace vk::platform
