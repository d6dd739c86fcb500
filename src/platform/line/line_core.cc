#include "platform/line/line_core.h"

#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/line/caller_coding.h"
#include "platform/line/line.h"
#include "platform/line/line_system.h"
#include "platform/line/line_testing.h"
#include "platform/program.h"
#include "platform/stop.h"

namespace vk::platform {

namespace lines {

Core core;

void startCore(bool telnet, bool modemLines, bool answerTelnet) {
  core = Core{};
  core.open = true;
  core.telnet = telnet;
  core.modemLines = modemLines;
  if (telnet) core.out.assign(kAskCharacterMode);
  if (telnet && answerTelnet) core.telnetIn.answerNegotiation();
}

void registerLineRestore() { atProgramEnd(closePort); }

}  // namespace lines

using lines::core;
using Waited = lines::system::Waited;

namespace {

// Bytes collected before they go to the line in one write: the system paces them at the line's
// speed either way, and one system call per byte would cost more than the line.
constexpr size_t kOutputChunk = 512;
constexpr size_t kInputChunk = 256;
// Pieces of input one look at the line reads at most before it returns to the game.
constexpr int kPiecesPerLook = 16;
// How long a send that waits for the line waits between looks at the carrier and a stop.
constexpr int kSendLookMillis = 100;
// How long the close waits for a line to take what is still to go out.
constexpr int kClosingFlushMillis = 40;
// ... and how long a pause in the line's taking ends that wait.
constexpr int kClosingStallMillis = 2;

DriverCounts counts;
std::string* sendSink = nullptr;
// The line in memory of a test, while one is open.
MemoryLine* memory = nullptr;

// The open line's own part: the system's, or the memory line's.
namespace part {

bool farEndGone() { return memory ? memory->gone : lines::system::farEndGone(); }

long readSome(char* into, size_t size) {
  if (!memory) return lines::system::readSome(into, size);
  if (memory->keys.empty()) return memory->gone ? -1 : 0;
  size_t n = std::min(size, memory->keys.size());
  memory->keys.copy(into, n);
  memory->keys.erase(0, n);
  return static_cast<long>(n);
}

long writeSome(const char* data, size_t size, std::chrono::steady_clock::time_point deadline) {
  if (!memory) return lines::system::writeSome(data, size, deadline);
  if (memory->gone) return -1;
  memory->sent.append(data, size);
  return static_cast<long>(size);
}

Waited waitToWrite(int millis) { return memory ? Waited::ready : lines::system::waitToWrite(millis); }

bool emptyLooksHold() { return !memory && lines::system::emptyLooksHold(); }

void callerUtf8Changed(bool on) {
  if (!memory) lines::system::callerUtf8Changed(on);
}

void close() {
  if (memory) {
    memory = nullptr;
    return;
  }
  lines::system::close();
}

}  // namespace part

// One look at the carrier holds until the system's coarse clock moves on (a few milliseconds at
// most). The door looks before every character it sends; a system call for each, or even a
// precise clock reading, would cost more than the characters, while a carrier that drops is still
// noticed within that tick, and at once by any read or write on the line (coarseMillis).

// True when the far end has gone, as far as one look without waiting can tell. A look that
// finds it gone is never forgotten: the carrier does not come back within a call.
bool farEndGone(long now) {
  if (core.hungUp) return true;
  if (now == core.lastLook) return false;
  core.lastLook = now;
  if (part::farEndGone()) core.hungUp = true;
  return core.hungUp;
}

// Writes out the collected bytes, waiting for the line as long as it takes. Under carrier mode 1
// a wait gives up, dropping what is left, once the far end is gone; false then. A line that is
// already gone takes the bytes into the void, as a transmitter sends whether anyone listens or
// not: the carrier test before the next character notices. `limit` bounds the wait (used on the
// way out, where nothing may hold the door); 0 waits as long as it takes.
bool writeOut(std::chrono::milliseconds limit = std::chrono::milliseconds(0)) {
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  bool bounded = limit.count() > 0;
  Clock::time_point deadline = bounded ? start + limit : Clock::time_point::max();
  size_t done = 0;
  bool ok = true;
  bool waited = false;
  while (done < core.out.size()) {
    long n = part::writeSome(core.out.data() + done, core.out.size() - done, deadline);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0) {
      core.hungUp = true;  // the line is gone
      // It went while the bytes were held up (or the system's own wait for the line gave up).
      if (core.gaveUp || (waited && core.carrierMode == 1)) {
        core.gaveUp = true;
        ok = false;
      }
      break;
    }
    // Flow control or a full transmitter: wait until it drains, watching the carrier.
    waited = true;
    core.lastLook = -1;
    if (core.carrierMode == 1 && farEndGone(coarseMillis())) {
      core.gaveUp = true;
      ok = false;
      break;
    }
    if (core.hungUp) break;
    if (bounded && Clock::now() - start > limit) {
      ok = false;
      break;
    }
    // The far end going (a hang-up, a reset, a caller who shuts its side) wakes the wait as the
    // line taking bytes again does, and so does a stop. On the way out a line that takes nothing
    // for a moment is taken to take nothing more.
    Waited w = part::waitToWrite(bounded ? kClosingStallMillis : kSendLookMillis);
    if (w == Waited::gone) {
      core.hungUp = true;
      if (core.carrierMode == 1) {
        core.gaveUp = true;
        ok = false;
      }
      break;
    }
    if (bounded && w == Waited::nothing) {
      ok = false;
      break;
    }
    if (!bounded) serviceStop();
  }
  core.out.clear();
  return ok;
}

// The byte into what goes out; false when the line gave up. `wrote` is set when the collected
// bytes went to the line.
bool putByte(uint8_t byte, bool& wrote) {
  ++counts.sends;
  if (!core.open) {
    if (sendSink) *sendSink += static_cast<char>(byte);
    return true;
  }
  if (core.gaveUp) return false;
  if (core.blank255 && byte == 0xFF) byte = ' ';
  putCallerByte(byte, core.telnet, core.utf8, core.out);
  if (core.out.size() < kOutputChunk) return true;
  wrote = true;
  return writeOut();
}

}  // namespace

void setCarrierMode(int16_t mode) { core.carrierMode = mode; }

void setCallerBlank255(bool on) { core.blank255 = on; }

void setCallerUtf8(bool on) {
  core.utf8 = on;
  core.utf8In = common::Utf8ToCp437{};
  if (core.open) part::callerUtf8Changed(on);
}

int16_t carrierLost() {
  ++counts.carrierTests;
  if (!core.open) return 0;
  return farEndGone(coarseMillis()) ? 1 : 0;
}

int16_t carrierLostNow() {
  if (!core.open) return 0;
  core.lastLook = -1;
  return farEndGone(coarseMillis()) ? 1 : 0;
}

int16_t sendByte(uint8_t byte) {
  bool wrote = false;
  return putByte(byte, wrote) ? 1 : 0;
}

size_t sendBytes(std::string_view bytes) {
  // One reading of the clock serves the carrier looks of the whole run, until the line is
  // written to: nothing else between two bytes takes any time.
  long now = core.open ? coarseMillis() : 0;
  for (size_t i = 0; i < bytes.size();) {
    ++counts.carrierTests;
    if (core.open && farEndGone(now)) return i;
    // Bytes that go out as they are (for telnet, all but the byte 255, which it doubles; where
    // 255 goes out as a blank, all but it too), up to
    // the end of the piece of output: the carrier tests before each of them find what this one
    // found, at the same reading of the clock and with nothing in between, and each goes on its
    // way as this one does.
    size_t n = 0;
    if (core.open && !core.gaveUp && !core.utf8 && core.out.size() < kOutputChunk) {
      n = std::min(bytes.size() - i, kOutputChunk - core.out.size());
      if (core.telnet || core.blank255) n = std::min(n, bytes.substr(i, n).find('\xFF'));
    }
    if (n > 0) {
      counts.carrierTests += static_cast<long>(n) - 1;
      counts.sends += static_cast<long>(n);
      core.out.append(bytes.substr(i, n));
      i += n;
      if (core.out.size() < kOutputChunk) continue;
      if (!writeOut()) return i - 1;  // the last byte is the one whose send gave up
      now = coarseMillis();
      continue;
    }
    bool wrote = false;
    if (!putByte(static_cast<uint8_t>(bytes[i]), wrote)) return i;
    ++i;
    if (wrote) now = coarseMillis();
  }
  return bytes.size();
}

bool flushLineOutput() {
  if (!core.open || core.out.empty()) return true;
  return writeOut();
}

int16_t byteWaiting() {
  if (!core.open) return 0;
  flushLineOutput();
  if (core.inNext < core.in.size()) return 1;
  core.in.clear();
  core.inNext = 0;
  // Nothing has come since the last look found the line empty: no read until a wait reports
  // the line, or the coarse clock moves on.
  if (core.emptyAt >= 0 && core.emptyAt == coarseMillis()) return 0;
  const bool holds = part::emptyLooksHold();
  char buf[kInputChunk];
  // A caller who sends nothing but telnet's commands, as fast as the line goes, must not hold
  // the door here: a look reads a few pieces at most, and a stop acts between them.
  for (int piece = 0; piece < kPiecesPerLook; ++piece) {
    serviceStop();
    ++counts.reads;
    long n = part::readSome(buf, sizeof buf);
    if (n <= 0) {
      if (n < 0) core.hungUp = true;
      if (n == 0 && holds) core.emptyAt = coarseMillis();
      return 0;
    }
    // A read that took less than it asked for took all there was; one that filled the buffer
    // may have left more.
    bool tookAll = static_cast<size_t>(n) < sizeof buf;
    core.emptyAt = tookAll && holds ? coarseMillis() : -1;
    std::string_view got(buf, static_cast<size_t>(n));
    if (!core.telnet && !core.utf8) {
      core.in.assign(got);
      return 1;
    }
    // What was only telnet's commands, or the start of a character, leaves nothing for the door
    // yet: read on, while there is more.
    takeCallerBytes(got, core.telnet, core.utf8, core.telnetIn, core.utf8In, core.in);
    if (core.telnet) {
      // Answers go out at once: the caller may wait for them before sending anything more.
      std::string answers = core.telnetIn.takeAnswers();
      if (!answers.empty()) {
        core.out += answers;
        flushLineOutput();
      }
    }
    if (!core.in.empty()) return 1;
    if (tookAll) return 0;
  }
  return 0;
}

uint8_t readByte() {
  if (core.inNext >= core.in.size() && !byteWaiting()) return 0;
  return static_cast<uint8_t>(core.in[core.inNext++]);
}

void closePort() {
  if (!core.open) return;
  // What waits goes out, but a line that takes nothing (a caller who reads no more, a terminal
  // held by XOFF) does not hold the end up: the door ends within moments of being told to.
  if (!core.hungUp) writeOut(std::chrono::milliseconds(kClosingFlushMillis));
  part::close();
  core = lines::Core{};
}

void noteLineAlive() {
  if (core.open && !core.hungUp && !core.modemLines) core.lastLook = coarseMillis();
}

void noteLineWait(bool reported) {
  if (core.open && part::emptyLooksHold()) core.emptyAt = reported ? -1 : coarseMillis();
}

DriverCounts driverCounts() { return counts; }
void captureSendsWithoutPort(std::string* sink) { sendSink = sink; }

void openMemoryLine(MemoryLine& line, bool telnet) {
  closePort();
  memory = &line;
  lines::startCore(telnet, /*modemLines=*/false);
}
void resetDriverCounts() { counts = DriverCounts{}; }

}  // namespace vk::platform
