#include "screen/ansi_render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "caller/door_info.h"
#include "common/colours.h"
#include "common/number.h"
#include "platform/console.h"
#include "screen/colour_output.h"

namespace vk::screen {

using caller::doorInfo;

AnsiScreenState ansiScreenState;

namespace {

// A sequence cut off at the end of a piece, for the next piece of the same text.
constexpr size_t kLongestHeldSequence = 1024;
std::string held;

}  // namespace

void resetAnsiScreenState() {
  ansiScreenState = AnsiScreenState{};
  held.clear();
}

namespace {

constexpr char kEsc = 27;
constexpr std::string_view kFinals = "mHfABCDsuKJph";
// A parameter longer than this cannot name anything the interpreter acts on.
constexpr size_t kMaxParameter = 64;

bool isFinal(char c) { return kFinals.find(c) != std::string_view::npos; }

// A parameter as a number: an optional sign, digits and an optional fraction, but no exponent
// ("1e2" reads as 1); anything that does not begin so reads as 0.
double parameterValue(std::string_view p) {
  double v = 0.0;
  common::scanDecimal(p.substr(0, p.find_first_of("eEdD")), v);
  return v;
}

// Nearest whole number, halves to even, held within 16 bits: a position far off the screen is
// clamped onto it either way.
int16_t roundedParameter(double v) {
  double r = common::roundHalfEven(v);
  if (!(r >= -32768.0)) return std::numeric_limits<int16_t>::min();
  if (r > 32767.0) return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(r);
}

// The parameters of a sequence, as the handlers see them: every character but ";", "[", ESC
// and the finals that end it goes into the current parameter; at each of those the parameter,
// when not empty, is handed on; the handler answers false to stop the scan.
template <typename Handle>
void scanParameters(std::string_view seq, std::string_view ends, Handle handle) {
  std::string current;
  bool truncated = false;
  for (char c : seq) {
    if (c == ';' || c == '[' || c == kEsc || ends.find(c) != std::string_view::npos) {
      if (!current.empty()) {
        if (!handle(current)) return;
      }
      current.clear();
      truncated = false;
      continue;
    }
    if (current.size() < kMaxParameter) {
      current += c;
    } else if (!truncated) {
      truncated = true;
      current += '\x01';  // marks the parameter as too long to match anything
    }
  }
}

void clampTarget() {
  auto& s = ansiScreenState;
  if (s.targetRow < 1) s.targetRow = 1;
  if (s.targetColumn < 1) s.targetColumn = 1;
  if (s.targetRow > 25) s.targetRow = 25;
  if (s.targetColumn > 80) s.targetColumn = 80;
}

void placeTarget() {
  auto& s = ansiScreenState;
  if (isTrue(doorInfo.statusLineOn) && s.targetRow == 25) {
    applyRowTwentyFiveRule(s.targetColumn);
    return;
  }
  platform::setCursor(s.targetRow, s.targetColumn);
}

void colourSequence(std::string_view seq) {
  auto& s = ansiScreenState;
  scanParameters(seq, "m", [&](const std::string& p) {
    if (p == "0") {
      s.ansiForeground = 7;
      s.ansiBackground = 0;
      s.brightPart = 0;
      s.blinkPart = 0;
    } else if (p == "1") {
      s.brightPart = 8;
    } else if (p == "5") {
      s.blinkPart = 16;
    } else if (p == "7") {
      s.ansiForeground = 0;
      s.ansiBackground = 7;
    } else if (p == "8") {
      s.ansiForeground = 0;
      s.ansiBackground = 0;
    } else if (p.size() == 2 && p[0] == '3' && p[1] >= '0' && p[1] <= '7') {
      s.ansiForeground = static_cast<int16_t>(common::pcColour(p[1] - '0'));
    } else if (p.size() == 2 && p[0] == '4' && p[1] >= '0' && p[1] <= '7') {
      s.ansiBackground = static_cast<int16_t>(common::pcColour(p[1] - '0'));
    }
    return true;
  });
  platform::setColour(s.ansiForeground + s.brightPart + s.blinkPart, s.ansiBackground);
}

void positionSequence(std::string_view seq) {
  auto& s = ansiScreenState;
  int given = 0;
  scanParameters(seq, "Hf", [&](const std::string& p) {
    int16_t v = roundedParameter(parameterValue(p));
    if (given == 0) {
      s.targetRow = v;
    } else {
      s.targetColumn = v;
    }
    return ++given < 2;
  });
  clampTarget();
  placeTarget();
}

void moveSequence(std::string_view seq, char final) {
  auto& s = ansiScreenState;
  bool moved = false;
  scanParameters(seq, std::string_view(&final, 1), [&](const std::string& p) {
    double n = parameterValue(p);
    double row = platform::cursorRow(), column = platform::cursorColumn();
    switch (final) {
      case 'A': row -= n; break;  // CUU: cursor up
      case 'B': row += n; break;  // CUD: cursor down
      case 'C': column += n; break;  // CUF: cursor forward
      case 'D': column -= n; break;  // CUB: cursor back
    }
    s.targetRow = roundedParameter(row);
    s.targetColumn = roundedParameter(column);
    moved = true;
    return false;
  });
  if (!moved) return;
  clampTarget();
  placeTarget();
}

void actOn(std::string_view seq) {
  auto& s = ansiScreenState;
  switch (seq.back()) {
    case 'm':  // SGR: colours
      colourSequence(seq);
      break;
    case 'H':  // CUP: cursor position
    case 'f':  // HVP: the same
      positionSequence(seq);
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      moveSequence(seq, seq.back());
      break;
    case 's':  // SCP: save the cursor position
      s.savedRow = static_cast<int16_t>(platform::cursorRow());
      s.savedColumn = static_cast<int16_t>(platform::cursorColumn());
      break;
    case 'u':  // RCP: restore it
      s.targetRow = s.savedRow;
      s.targetColumn = s.savedColumn;
      clampTarget();
      placeTarget();
      break;
    case 'K': {  // EL: erase from the cursor to the end of the line
      s.targetRow = static_cast<int16_t>(platform::cursorRow());
      s.targetColumn = static_cast<int16_t>(platform::cursorColumn());
      int blanks = 81 - s.targetColumn;
      if (blanks > 0) platform::writeText(std::string(static_cast<size_t>(blanks), ' '));
      placeTarget();
      break;
    }
    case 'J':  // ED: only the whole-screen clear
      if (seq == "\x1b[2J") {
        if (isTrue(doorInfo.statusLineOn)) {
          platform::clearTextRegion();
        } else {
          platform::clearScreen();
        }
      }
      break;
    default:  // p, h: nothing to do locally
      break;
  }
}

}  // namespace

void renderAnsiPiece(std::string_view piece, bool last) {
  std::string joined;
  std::string_view rest = piece;
  if (!held.empty()) {
    joined = held;
    joined += piece;
    held.clear();
    rest = joined;
  }
  for (;;) {
    size_t start = rest.find("\x1b[");
    if (start == std::string_view::npos) {
      // An ESC at the very end of a piece may begin a sequence with the next one.
      if (!last && !rest.empty() && rest.back() == '\x1b') {
        platform::writeText(rest.substr(0, rest.size() - 1));
        held.assign(1, kEsc);
        return;
      }
      if (last) {
        platform::writeLine(rest);
      } else {
        platform::writeText(rest);
      }
      return;
    }
    if (start > 0) platform::writeText(rest.substr(0, start));
    rest.remove_prefix(start);
    size_t end = 2;
    while (end < rest.size() && !isFinal(rest[end])) ++end;
    if (end >= rest.size()) {
      if (!last) {
        held = std::string(rest.substr(0, std::min(rest.size(), kLongestHeldSequence)));
        return;
      }
      // The text ends inside the sequence: it is dropped, and the line ends as always.
      platform::writeLine("");
      return;
    }
    actOn(rest.substr(0, end + 1));
    rest.remove_prefix(end + 1);
  }
}

void renderAnsiLocally(std::string_view text) {
  held.clear();
  renderAnsiPiece(text, true);
}

}  // namespace vk::screen
