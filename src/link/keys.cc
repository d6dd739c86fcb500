#include "link/keys.h"
#include "link/keys_testing.h"

#include <chrono>
#include <string_view>

#include "caller/door_info.h"
#include "link/cursor_report.h"
#include "link/debug_log.h"
#include "link/link.h"
#include "link/modem.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/console/key_decoder.h"
#include "platform/line/line.h"
#include "platform/wait/wait.h"

namespace vk::link {

using caller::doorInfo;

namespace {

KeySource source = KeySource::none;

// The sysop's limits on the visit, and the coarse clock's times they count from.
struct VisitLimits {
  long idleMillis = 0, timeMillis = 0;  // 0: none
  long lastKey = 0, start = 0;
};
VisitLimits limits;

[[noreturn]] void timeIsUp(const std::string& why) {
  platform::writeLine("");
  platform::writeLine("Your time in the arena is up.");
  sendToModem("\r\nYour time in the arena is up.\r\n");
  noteInDebugLog(why);
  exitDoor();
}

std::string secondsText(long millis) {
  long s = (millis + 500) / 1000;
  return std::to_string(s) + (s == 1 ? " second" : " seconds");
}

void watchTheTime(bool keyCame) {
  if (limits.idleMillis == 0 && limits.timeMillis == 0) return;
  long now = platform::coarseMillis();
  if (keyCame) limits.lastKey = now;
  if (limits.timeMillis > 0 && now - limits.start >= limits.timeMillis) {
    timeIsUp("the caller's time ran out after " + secondsText(limits.timeMillis));
  }
  if (limits.idleMillis > 0 && now - limits.lastKey >= limits.idleMillis) {
    timeIsUp("the caller pressed nothing for " + secondsText(limits.idleMillis));
  }
}
// Bytes taken from the line that are not handed out yet: the start of what might have been an
// arrow key's sequence.
std::string taken;

// How long an ESC from the line waits for the rest of an arrow key's sequence, which a terminal
// sends with it: a lone ESC is the Escape key.
constexpr auto kSequenceWait = std::chrono::milliseconds(5);

// The terminal's answer to the door's question of its character set has not come in time: when
// it comes later it is dropped, not taken for keys.
bool lateAnswerDue = false;

bool takeByte() {
  if (platform::byteWaiting() == 0) return false;
  taken += static_cast<char>(platform::readByte());
  return true;
}

bool mayGrowIntoArrow() {
  return taken.size() < 3 && (taken.size() < 2 || taken[1] == '[' || taken[1] == 'O');
}

// The arrow key that ESC [ x or ESC O x names, as the local keyboard gives it (the key decoder's
// cursor keys); empty when none.
std::string arrowKey(std::string_view seq) {
  if (seq.size() != 3 || seq[0] != '\x1b' || (seq[1] != '[' && seq[1] != 'O')) return {};
  return platform::cursorKey(seq[2]);
}

}  // namespace

namespace {

// The key waiting on either keyboard, the sysop's first.
std::string takeKey() {
  // Whatever the door sent the caller goes out before it looks for the next key.
  platform::flushLineOutput();
  std::string key = platform::pollLocalKey();
  if (platform::takeTerminalHangUp()) {
    // A local game has nobody else to play with: it ends as a hang-up signal ends it.
    bool local = isTrue(doorInfo.localMode);
    noteInDebugLog(local ? "the sysop's terminal hung up; the local game ends"
                         : "the sysop's terminal hung up; the visit goes on without it");
    if (local) stopDoor();
  }
  source = key.empty() ? KeySource::none : KeySource::local;
  if (key.empty() && !isTrue(doorInfo.localMode)) {
    key = readModemKey();
    if (!key.empty()) source = KeySource::modem;
  }
  return key;
}

// Keys dropped at most in one look at the line, so that a caller who floods it never keeps the
// door from what it waits for.
constexpr int kDroppedAtMost = 4096;

}  // namespace

std::string readKey() {
  std::string key = takeKey();
  watchTheTime(!key.empty());
  return key;
}

void lookAtTheLine() {
  for (int i = 0; i < kDroppedAtMost && !takeKey().empty(); ++i) {
  }
  platform::waitForInput(0);
  checkCarrier();
}

void limitVisit(long idleMillis, long timeMillis) {
  limits.idleMillis = idleMillis > 0 ? idleMillis : 0;
  limits.timeMillis = timeMillis > 0 ? timeMillis : 0;
  limits.start = limits.lastKey = platform::coarseMillis();
}

std::string readModemKey() {
  checkCarrier();
  if (taken.empty() && !takeByte()) return {};
  if (taken[0] == '\x1b' && lateAnswerDue) {
    auto deadline = std::chrono::steady_clock::now() + kSequenceWait;
    while (mayBecomeCursorReport(taken) && std::chrono::steady_clock::now() < deadline) {
      if (takeByte()) continue;
      platform::waitForInput(1);
      checkCarrier();
    }
    std::string rest = taken;
    if (CursorReport late = takeCursorReport(rest); late.found && late.at == 0) {
      lateAnswerDue = false;
      taken = rest;
      if (taken.empty() && !takeByte()) return {};
    }
  }
  if (taken[0] == '\x1b') {
    auto deadline = std::chrono::steady_clock::now() + kSequenceWait;
    while (mayGrowIntoArrow()) {
      if (takeByte()) continue;
      if (std::chrono::steady_clock::now() >= deadline) break;
      platform::waitForInput(1);
      checkCarrier();
    }
    if (std::string arrow = arrowKey(std::string_view(taken).substr(0, 3)); !arrow.empty()) {
      taken.erase(0, 3);
      return arrow;
    }
  }
  std::string key = taken.substr(0, 1);
  taken.erase(0, 1);
  return key;
}

void forgetTakenBytes() { taken.clear(); }

bool callerSpeaksUtf8(int waitMillis) {
  // Keys typed meanwhile stay in `taken`; a flood of them ends the look.
  constexpr size_t kMostKept = 4096;
  platform::sendBytes("\r\xC3\xA9\x1b[6n");
  platform::flushLineOutput();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMillis);
  CursorReport report;
  bool extended = false;
  for (;;) {
    while (taken.size() < kMostKept && takeByte()) {
    }
    report = takeCursorReport(taken);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 && !report.found && !extended && mayBecomeCursorReport(taken)) {
      // An answer under way when the time is up gets as long again to end.
      extended = true;
      deadline += std::chrono::milliseconds(waitMillis);
      continue;
    }
    if (report.found || left.count() <= 0 || taken.size() >= kMostKept) break;
    platform::waitForInput(static_cast<int>(left.count()));
    checkCarrier();
  }
  platform::sendBytes("\r\x1b[K");
  platform::flushLineOutput();
  lateAnswerDue = !report.found;
  return report.found && report.column == 2;
}

KeySource lastKeySource() { return source; }

std::string waitForKey() {
  for (;;) {
    std::string key = readKey();
    if (!key.empty()) return key;
    platform::waitForInput();
  }
}

}  // namespace vk::link
