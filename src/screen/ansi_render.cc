#include "screen/ansi_render.h"
#include "screen/ansi_render_testing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "caller/door_info.h"
#include "common/colours.h"
#include "common/number.h"
#include "platform/console/console.h"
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
// ("1e2" reads as 1); anything that does not begin so reads as 0. The number is read from the
// text before the first exponent letter, so scanDecimal never finds one.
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

// The parameters of one sequence, handed out in order: ";", "[" and ESC part them, an empty one
// is passed over, and of a long one only the first kMaxParameter characters count. They are
// read one at a time rather than gathered, since a colour sequence acts on every one of its
// parameters, however many it has.
struct Parameters {
  std::string_view rest;  // what lies between the sequence's ESC [ and its final, not read yet

  // The next parameter into `p`; false when none is left.
  bool next(std::string_view& p) {
    constexpr std::string_view kSeparators = ";[\x1b";
    while (!rest.empty()) {
      size_t end = std::min(rest.find_first_of(kSeparators), rest.size());
      p = rest.substr(0, std::min(end, kMaxParameter));
      rest.remove_prefix(std::min(end + 1, rest.size()));
      if (!p.empty()) return true;
    }
    return false;
  }
};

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

// One parameter of a colour sequence; parameters the interpreter does not know change nothing.
void graphicRendition(std::string_view p) {
  auto& s = ansiScreenState;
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
}

// The cursor `rows` down and `columns` right of where it stands (up and left when negative).
void moveBy(double rows, double columns) {
  auto& s = ansiScreenState;
  s.targetRow = roundedParameter(platform::cursorRow() + rows);
  s.targetColumn = roundedParameter(platform::cursorColumn() + columns);
  clampTarget();
  placeTarget();
}

// Acts on one sequence: ESC [, what stands between, and one of the finals.
void actOn(std::string_view seq) {
  auto& s = ansiScreenState;
  Parameters params{seq.substr(2, seq.size() - 3)};
  std::string_view p;
  switch (seq.back()) {
    case 'm':  // SGR: select graphic rendition
      while (params.next(p)) graphicRendition(p);
      platform::setColour(s.ansiForeground + s.brightPart + s.blinkPart, s.ansiBackground);
      break;
    case 'H':  // CUP: cursor position; a position not given stays as last worked out
    case 'f':  // HVP: horizontal and vertical position, the same
      if (params.next(p)) s.targetRow = roundedParameter(parameterValue(p));
      if (params.next(p)) s.targetColumn = roundedParameter(parameterValue(p));
      clampTarget();
      placeTarget();
      break;
    case 'A':  // CUU: cursor up; without a count it stays
      if (params.next(p)) moveBy(-parameterValue(p), 0);
      break;
    case 'B':  // CUD: cursor down
      if (params.next(p)) moveBy(parameterValue(p), 0);
      break;
    case 'C':  // CUF: cursor forward
      if (params.next(p)) moveBy(0, parameterValue(p));
      break;
    case 'D':  // CUB: cursor back
      if (params.next(p)) moveBy(0, -parameterValue(p));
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
    case 'J':  // ED: erase in display; only ESC [ 2 J, written just so, clears
      if (seq != "\x1b[2J") break;
      if (isTrue(doorInfo.statusLineOn)) {
        platform::clearTextRegion();
      } else {
        platform::clearScreen();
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
