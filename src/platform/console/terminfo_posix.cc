#include "platform/console/terminfo.h"

#include <dlfcn.h>

#include <optional>

namespace vk::platform {

namespace {

// The terminal database's library is loaded only when there is a terminal to draw on: a door
// running headless, as most BBS nodes do, does not pay for it.
struct Library {
  int (*setupterm)(const char*, int, int*) = nullptr;
  char* (*tigetstr)(const char*) = nullptr;
  int (*tigetnum)(const char*) = nullptr;
  int (*tigetflag)(const char*) = nullptr;
  char* (*tiparm)(const char*, ...) = nullptr;
};

Library lib;

template <typename Fn>
bool bind(void* handle, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  return fn != nullptr;
}

bool loadLibrary() {
  if (lib.setupterm) return true;
  // Where the database's functions live: their own library on Debian, inside the curses
  // library on systems built without a separate one.
  for (const char* name : {"libtinfo.so.6", "libncursesw.so.6", "libncurses.so.6", "libtinfo.so.5"}) {
    void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!h) continue;
    Library l;
    if (bind(h, "setupterm", l.setupterm) && bind(h, "tigetstr", l.tigetstr) &&
        bind(h, "tigetnum", l.tigetnum) && bind(h, "tigetflag", l.tigetflag) &&
        bind(h, "tiparm", l.tiparm)) {
      lib = l;
      return true;
    }
    dlclose(h);
  }
  return false;
}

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

const char* stringCap(const char* name) { return lib.tigetstr(name); }

}  // namespace

namespace {

TerminalLookup lookUp(TerminalCaps& caps) {
  int err = 0;
  if (!loadLibrary()) return TerminalLookup::noDatabase;
  if (lib.setupterm(nullptr, 1, &err) != 0) return TerminalLookup::unknownType;
  cupCap = stringCap("cup");
  if (!present(cupCap)) return TerminalLookup::cannotPlaceCursor;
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
  int colours = lib.tigetnum("colors");
  caps.colours = present(setafCap) && present(setabCap) && colours > 0 ? colours : 0;
  caps.autoMargins = lib.tigetflag("am") > 0;
  caps.lateWrap = lib.tigetflag("xenl") > 0;
  return TerminalLookup::found;
}

}  // namespace

TerminalLookup loadTerminalCaps(TerminalCaps& caps) {
  // Read once: the terminal's type does not change while the door runs, and every reading of
  // the database keeps memory of its own for good.
  static TerminalCaps found;
  static std::optional<TerminalLookup> result;
  if (!result) result = lookUp(found);
  caps = found;
  return *result;
}

std::string cursorTo(int row, int column) {
  if (!present(cupCap)) return {};
  return withoutPadding(lib.tiparm(cupCap, row - 1, column - 1));
}

std::string setForeground(int colour) {
  return present(setafCap) ? withoutPadding(lib.tiparm(setafCap, colour)) : std::string();
}

std::string setBackground(int colour) {
  return present(setabCap) ? withoutPadding(lib.tiparm(setabCap, colour)) : std::string();
}

}  // namespace vk::platform
