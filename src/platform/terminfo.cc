#include "platform/terminfo.h"

#include <term.h>

namespace vk::platform {

namespace {

// The entry's strings stay loaded for the whole run: the parameterised ones are expanded on
// every use.
const char* cupCap = nullptr;
const char* setafCap = nullptr;
const char* setabCap = nullptr;

bool present(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

// A capability as bytes to send: the "$<n>" padding, meant for the delays of old hardware
// terminals, is left out.
std::string withoutPadding(const char* s) {
  std::string out;
  if (!present(s)) return out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end && *end != '>') ++end;
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

const char* stringCap(const char* name) { return tigetstr(const_cast<char*>(name)); }

}  // namespace

bool loadTerminalCaps(int fd, TerminalCaps& caps) {
  int err = 0;
  if (setupterm(nullptr, fd, &err) != 0) return false;
  cupCap = stringCap("cup");
  if (!present(cupCap)) return false;
  setafCap = stringCap("setaf");
  setabCap = stringCap("setab");
  caps.clear = withoutPadding(stringCap("clear"));
  caps.resetColours = withoutPadding(stringCap("sgr0"));
  caps.bold = withoutPadding(stringCap("bold"));
  caps.blink = withoutPadding(stringCap("blink"));
  caps.hideCursor = withoutPadding(stringCap("civis"));
  caps.showCursor = withoutPadding(stringCap("cnorm"));
  caps.wrapOff = withoutPadding(stringCap("rmam"));
  caps.wrapOn = withoutPadding(stringCap("smam"));
  int colours = tigetnum(const_cast<char*>("colors"));
  caps.colours = present(setafCap) && present(setabCap) && colours > 0 ? colours : 0;
  caps.autoMargins = tigetflag(const_cast<char*>("am")) > 0;
  caps.lateWrap = tigetflag(const_cast<char*>("xenl")) > 0;
  return true;
}

std::string cursorTo(int row, int column) {
  if (!present(cupCap)) return {};
  return withoutPadding(tiparm(cupCap, row - 1, column - 1));
}

std::string setForeground(int colour) {
  return present(setafCap) ? withoutPadding(tiparm(setafCap, colour)) : std::string();
}

std::string setBackground(int colour) {
  return present(setabCap) ? withoutPadding(tiparm(setabCap, colour)) : std::string();
}

}  // namespace vk::platform
