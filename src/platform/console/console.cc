#include "platform/console/console.h"
#include "platform/console/console_testing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <vector>

#include "platform/clock.h"
#include "platform/console/terminal_system.h"
#include "platform/program.h"
#include "platform/stop.h"
#include "platform/console/terminal.h"

namespace vk::platform {

namespace {

// What the local screen was given and the model has not taken yet: text for the console device,
// piece by piece as it was written (a sequence cut off at the end of a piece is dropped, as
// writeDevice does, and must not join the next piece), and cursor moves. The caller's answer goes
// out on the line before the local mirror is brought up to date: the line does not wait for the
// model.
struct Backlog {
  struct Piece {
    size_t end = 0;            // where the device's text for this piece ends in text
    int row = 0, column = 0;   // a cursor move when row is not 0
  };
  std::string text;
  std::vector<Piece> pieces;
};

constexpr size_t kBacklogLimit = 16384;

Backlog& backlog() {
  static Backlog b;
  return b;
}

ScreenModel& model();

// A long run of output with no wait between (a whole screen file) is taken as it comes.
void queuePiece(const Backlog::Piece& piece) {
  Backlog& b = backlog();
  b.pieces.push_back(piece);
  if (b.text.size() >= kBacklogLimit || b.pieces.size() >= kBacklogLimit / 8) model();
}

// The model, with everything it was given so far; every use of the model goes through here, so
// that it never sees the screen's changes out of order.
ScreenModel& model() {
  static ScreenModel m;
  Backlog& b = backlog();
  if (!b.pieces.empty()) {
    size_t start = 0;
    for (const Backlog::Piece& p : b.pieces) {
      if (p.row != 0) {
        m.setCursor(p.row, p.column);
      } else {
        m.writeDevice(std::string_view(b.text).substr(start, p.end - start));
        start = p.end;
      }
    }
    b.text.clear();  // the capacity stays: no allocation per key
    b.pieces.clear();
  }
  return m;
}

std::deque<std::string>& keyQueue() {
  static std::deque<std::string> q;
  return q;
}

int toneCount = 0;
bool terminalUnusable = false;  // a terminal was there, but it cannot show the screen
int toneFrequency = 0;
std::optional<std::chrono::system_clock::time_point> pinnedClock;

std::chrono::system_clock::time_point now() {
  return pinnedClock ? *pinnedClock : std::chrono::system_clock::now();
}

struct LocalTime {
  std::tm tm;
  int millis;
};

LocalTime localNow() {
  auto t = now();
  auto secs = std::chrono::system_clock::to_time_t(t);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                t - std::chrono::system_clock::from_time_t(secs))
                .count();
  if (ms < 0) {  // a time point before the whole second it was truncated to
    secs -= 1;
    ms += 1000;
  }
  // The system looks at its time-zone file on every conversion; once a second is plenty.
  static std::time_t cachedSecs = -1;
  static std::tm cachedTm{};
  if (secs != cachedSecs) {
    cachedTm = localTimeOf(secs);
    cachedSecs = secs;
  }
  LocalTime lt{};
  lt.tm = cachedTm;
  lt.millis = static_cast<int>(ms);
  return lt;
}

}  // namespace

// [SECTION] Screen

void setColour(int fg) { model().setColour(fg); }
void setColour(int fg, int bg) { model().setColour(fg, bg); }
void setCursor(int row, int column) {
  // Row 0 is the first row to the model as well; the backlog keeps 0 for "no move".
  queuePiece({backlog().text.size(), row < 1 ? 1 : row, column});
}
void hideCursor() {
  model().setCursorVisible(false);
  refreshConsole();
}
int cursorRow() { return model().cursorRow(); }
int cursorColumn() { return model().cursorColumn(); }
void setTextRegion(int top, int bottom) { model().setTextRegion(top, bottom); }
void clearScreen() { model().clearScreen(); }
void clearTextRegion() { model().clearTextRegion(); }
void writeText(std::string_view text) { model().writeText(text); }
void writeLine(std::string_view text) { model().writeLine(text); }
void writeConsoleDevice(std::string_view text) {
  // A long piece is never copied.
  if (text.size() >= kBacklogLimit) {
    model().writeDevice(text);
    return;
  }
  Backlog& b = backlog();
  b.text.append(text);
  queuePiece({b.text.size(), 0, 0});
}

// [SECTION] Keyboard, speaker, clock

std::string pollLocalKey() {
  serviceStop();
  refreshConsole();
  if (!keyQueue().empty()) {
    std::string key = keyQueue().front();
    keyQueue().pop_front();
    return key;
  }
  return terminal::readKey();
}

void playTone(int frequency, float duration) {
  (void)duration;  // far below what a terminal bell can shape; the bell never waits
  ++toneCount;
  toneFrequency = frequency;
  terminal::bell();
}

float secondsSinceMidnight() {
  LocalTime lt = localNow();
  double secs = lt.tm.tm_hour * 3600.0 + lt.tm.tm_min * 60.0 + lt.tm.tm_sec + lt.millis / 1000.0;
  // The PC clock counts ticks of 1/18.2 s.
  return static_cast<float>(std::floor(secs * 18.2) / 18.2);
}

std::string dateText() {
  LocalTime lt = localNow();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", (lt.tm.tm_mon + 1) % 100, lt.tm.tm_mday % 100,
                (lt.tm.tm_year + 1900) % 10000);
  return buf;
}

std::string timeText() {
  LocalTime lt = localNow();
  int secs = lt.tm.tm_hour * 3600 + lt.tm.tm_min * 60 + lt.tm.tm_sec + (lt.millis >= 500 ? 1 : 0);
  secs %= 24 * 3600;  // 23:59:59.5 rounds to the next midnight
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
  return buf;
}

// [SECTION] The sysop's terminal

void startConsole(bool useTerminal) {
  terminal::StartResult started = useTerminal ? terminal::start() : terminal::StartResult::noTerminal;
  if (started == terminal::StartResult::shown) atProgramEnd(restoreTerminal);
  const char* type = std::getenv("TERM");
  std::string named = type && *type ? std::string("TERM=") + type : std::string("TERM unset");
  switch (started) {
    case terminal::StartResult::shown:
    case terminal::StartResult::noTerminal:
      break;
    case terminal::StartResult::unknownType:
      std::fprintf(stderr, "vkarena: the terminal's type (%s) is unknown to this system; the local screen is off\n",
                   named.c_str());
      break;
    case terminal::StartResult::cannotPlaceCursor:
      std::fprintf(stderr, "vkarena: the terminal (%s) cannot place the cursor; the local screen is off\n",
                   named.c_str());
      break;
    case terminal::StartResult::noDatabase:
      std::fputs("vkarena: the terminal database's library (libtinfo6) is not installed; the local screen is off\n",
                 stderr);
      break;
  }
  terminalUnusable = started != terminal::StartResult::shown && started != terminal::StartResult::noTerminal;
  refreshConsole();
}

void refreshConsole() { terminal::draw(model()); }

void restoreTerminal() { terminal::stop(model()); }

int localInputFd() { return terminal::inputFd(); }

bool takeTerminalHangUp() { return terminal::takeHangUp(); }

void noteLocalKeysWait(bool reported) { terminal::noteKeyboardWait(reported); }

int localOutputWaitingFd() { return terminal::outputWaitingFd(); }

bool localKeyboardPresent() { return terminal::inputFd() >= 0 || !keyQueue().empty(); }

bool terminalCannotShowScreen() { return terminalUnusable; }

bool localKeyboardWouldBePresent(bool& cannotShow) {
  terminal::StartResult found = terminal::look();
  cannotShow = found != terminal::StartResult::shown && found != terminal::StartResult::noTerminal;
  return found == terminal::StartResult::shown && terminal::system::inputIsTerminal();
}

bool localKeyWaiting() { return !keyQueue().empty(); }

// [SECTION] For tests

const ScreenModel& screen() { return model(); }

void resetConsole() {
  model() = ScreenModel();
  keyQueue().clear();
  toneCount = 0;
  toneFrequency = 0;
}

void queueLocalKeys(std::string_view keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '\0' && i + 1 < keys.size()) {
      keyQueue().push_back(std::string(keys.substr(i, 2)));
      ++i;
    } else {
      keyQueue().push_back(std::string(1, keys[i]));
    }
  }
}

int tonesPlayed() { return toneCount; }
int lastToneFrequency() { return toneFrequency; }

void pinClock(std::optional<std::chrono::system_clock::time_point> when) { pinnedClock = when; }

}  // namespace vk::platform
