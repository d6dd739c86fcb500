#include "platform/console/terminal.h"

#include <array>
#include <chrono>
#include <memory>
#include <utility>

#include "common/colours.h"
#include "common/cp437.h"
#include "platform/console/key_decoder.h"
#include "platform/stop.h"
#include "platform/console/terminal_system.h"
#include "platform/console/terminfo.h"

namespace vk::platform::terminal {

namespace {

// [SECTION] State

// A cell no model cell equals: what the terminal shows there is not known.
constexpr Cell kUnknown{0, 0xFF, 0xFF};
// How long the end waits for a terminal that takes no output, and how long a lone ESC from the
// keyboard waits for the rest of a key's sequence.
constexpr int kEndWaitMillis = 40;
constexpr int kEscapeWaitMillis = 10;

struct Terminal {
  bool on = false;
  bool broken = false;  // the terminal went away: drawing stops
  bool keyboard = false;  // keys come from the terminal's keyboard
  bool hungUp = false;    // it hung up while the door ran, and nobody was told yet
  TerminalCaps caps;
  int rows = kRows, columns = kColumns;

  std::string pending;  // bytes the terminal has not taken yet
  // What it shows, by model row; made when a terminal is taken, so that a headless door keeps
  // none.
  std::unique_ptr<std::array<std::array<Cell, kColumns>, kRows>> shown;
  uint32_t dirty = 0;                                   // model rows to compare
  bool repaint = true;                                  // clear and draw everything

  // The terminal's own state as far as the bytes sent so far tell it.
  int row = 0, column = 0;  // 0: not known
  bool attrsKnown = false;
  int fg = -1, bg = -1;
  bool bold = false, blinking = false;
  int cursorShown = -1;  // -1 not known

  std::array<std::string, 16> fgSequence;
  std::array<std::string, 8> bgSequence;
  KeyDecoder keys{true};
};

Terminal term;

// [SECTION] Layout

// Room for the whole model and nothing left out.
bool fullSize() { return term.rows >= kRows && term.columns >= kColumns; }
// Too small to show the status row in place of row 24: the last row carries a notice instead.
bool tooSmall() { return term.rows < kRows - 1 || term.columns < kColumns; }

// The terminal row that shows model row `r`; 0 when none does.
int terminalRow(int r) {
  if (fullSize()) return r;
  if (!tooSmall()) return r <= kRows - 2 ? r : r == kRows ? term.rows : 0;
  return r < term.rows ? r : 0;
}

void querySize() {
  if (!system::size(term.rows, term.columns) || term.rows <= 0 || term.columns <= 0) {
    term.rows = kRows;
    term.columns = kColumns;
  }
}

// [SECTION] Output

// Hands the terminal what waits, as much as it takes now. True when nothing waits any more.
bool sendPending() {
  while (!term.pending.empty()) {
    long n = system::write(term.pending);
    if (n > 0) {
      term.pending.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) return false;  // the terminal takes no more just now
    term.broken = true;  // the terminal is gone: nothing it shows matters any more
    term.pending.clear();
  }
  return true;
}

// Sends what waits, waiting for the terminal up to `deadline`.
void sendPendingUntil(std::chrono::steady_clock::time_point deadline) {
  while (!sendPending()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return;
    system::waitWritable(static_cast<int>(left));
  }
}

void moveTo(int row, int column) {
  if (term.row == row && term.column == column) return;
  term.pending += cursorTo(row, column);
  term.row = row;
  term.column = column;
}

void resetAttributes() {
  term.pending += term.caps.resetColours;
  term.attrsKnown = true;
  term.fg = term.bg = -1;
  term.bold = term.blinking = false;
}

void setAttributes(const Cell& cell) {
  int fg = cell.fg & 15, bg = cell.bg & 7;
  bool blink = (cell.fg & 16) != 0;
  // Terminals of eight colours show the bright half of the palette as bold.
  bool bold = (fg & 8) && term.caps.colours < 16;
  if (!term.attrsKnown || (term.blinking && !blink) || (term.bold && !bold)) resetAttributes();
  if (blink && !term.blinking) {
    term.pending += term.caps.blink;
    term.blinking = true;
  }
  if (bold && !term.bold) {
    term.pending += term.caps.bold;
    term.bold = true;
  }
  if (term.caps.colours == 0) return;
  if (fg != term.fg) {
    term.pending += term.fgSequence[static_cast<size_t>(fg)];
    term.fg = fg;
  }
  if (bg != term.bg) {
    term.pending += term.bgSequence[static_cast<size_t>(bg)];
    term.bg = bg;
  }
}

void putCell(const Cell& cell) {
  setAttributes(cell);
  term.pending += common::utf8(common::cp437ToUnicode(cell.ch));
  if (term.column > 0) ++term.column;
  if (term.column > term.columns) term.row = term.column = 0;  // at the margin: where it goes next varies
}

// The terminal's very last cell can be written without scrolling the screen.
bool lastCellSafe() { return !term.caps.autoMargins || term.caps.lateWrap || !term.caps.wrapOff.empty(); }

void drawNotice() {
  std::string notice = "vkarena wants a terminal of 80 x 25; this one is " +
                       std::to_string(term.columns) + " x " + std::to_string(term.rows);
  if (notice.size() > static_cast<size_t>(term.columns - 1)) notice.resize(static_cast<size_t>(term.columns - 1));
  moveTo(term.rows, 1);
  resetAttributes();
  term.pending += notice;
  term.row = term.column = 0;
}

void drawRow(const ScreenModel& model, int r) {
  int row = terminalRow(r);
  if (row == 0) return;
  auto& shown = (*term.shown)[static_cast<size_t>(r - 1)];
  int last = term.columns < kColumns ? term.columns : kColumns;
  for (int c = 1; c <= last; ++c) {
    const Cell& cell = model.cell(r, c);
    Cell& was = shown[static_cast<size_t>(c - 1)];
    if (cell == was) continue;
    if (row == term.rows && c == term.columns && !lastCellSafe()) continue;
    moveTo(row, c);
    putCell(cell);
    was = cell;
  }
}

void placeCursor(const ScreenModel& model) {
  int row = terminalRow(model.cursorRow());
  int column = model.cursorColumn() > kColumns ? kColumns : model.cursorColumn();
  int show = model.cursorVisible() && row > 0 && column <= term.columns ? 1 : 0;
  if (show) moveTo(row, column);
  if (show != term.cursorShown) {
    term.pending += show ? term.caps.showCursor : term.caps.hideCursor;
    term.cursorShown = show;
  }
}

// The last model row up to `upTo` that shows anything (a character, or a colour behind a
// blank); 0 when none does.
int lastRowShown(const ScreenModel& model, int upTo = kRows) {
  for (int r = upTo; r >= 1; --r) {
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& cell = model.cell(r, c);
      if (cell.ch != ' ' || cell.bg != 0) return r;
    }
  }
  return 0;
}

// The model as lines of text from the cursor on, each ended by CR LF: the door's last screen
// left on the terminal for good, as much of each row as the terminal is wide.
void printRows(const ScreenModel& model) {
  int last = term.columns < kColumns ? term.columns : kColumns;
  if (last == term.columns && !lastCellSafe()) --last;  // a full row would wrap before its CR LF
  const Cell blank{};
  int rows = lastRowShown(model);
  for (int r = 1; r <= rows; ++r) {
    int end = last;
    while (end > 0 && model.cell(r, end) == blank) --end;  // the model keeps no code 0
    for (int c = 1; c <= end; ++c) putCell(model.cell(r, c));
    resetAttributes();
    term.pending += "\r\n";
  }
}

// [SECTION] The keyboard

// As many bytes as the decoder has room for: the rest wait on the keyboard for the next key.
void readAvailable() {
  char buf[KeyDecoder::kCapacity];
  size_t room = term.keys.room();
  if (room == 0) return;
  long n = system::readKeys(buf, room);
  if (n < 0) {
    // Gone for good: the door stops watching and drawing, and keeps no copy of the screen.
    term.keyboard = false;
    term.broken = true;
    term.hungUp = true;
    term.pending.clear();
    term.shown.reset();
    return;
  }
  if (n > 0) term.keys.feed(std::string_view(buf, static_cast<size_t>(n)));
}

}  // namespace

// [SECTION] Operations

StartResult look() {
  if (term.on) return StartResult::shown;
  if (!system::outputIsTerminal()) return StartResult::noTerminal;
  TerminalCaps caps;
  switch (loadTerminalCaps(caps)) {
    case TerminalLookup::found: return StartResult::shown;
    case TerminalLookup::unknownType: return StartResult::unknownType;
    case TerminalLookup::cannotPlaceCursor: return StartResult::cannotPlaceCursor;
    case TerminalLookup::noDatabase: return StartResult::noDatabase;
  }
  return StartResult::noTerminal;
}

StartResult start() {
  if (term.on) return StartResult::shown;
  if (!system::outputIsTerminal()) return StartResult::noTerminal;
  switch (loadTerminalCaps(term.caps)) {
    case TerminalLookup::found: break;
    case TerminalLookup::unknownType: return StartResult::unknownType;
    case TerminalLookup::cannotPlaceCursor: return StartResult::cannotPlaceCursor;
    case TerminalLookup::noDatabase: return StartResult::noDatabase;
  }
  for (int fg = 0; fg < 16; ++fg) {
    int ansi = common::ansiColour(fg & 7) + (fg >= 8 && term.caps.colours >= 16 ? 8 : 0);
    term.fgSequence[static_cast<size_t>(fg)] = setForeground(ansi);
  }
  for (int bg = 0; bg < 8; ++bg) term.bgSequence[static_cast<size_t>(bg)] = setBackground(common::ansiColour(bg));
  term.keyboard = system::take();
  querySize();
  term.shown = std::make_unique<std::array<std::array<Cell, kColumns>, kRows>>();
  term.pending += term.caps.wrapOff;
  term.repaint = true;
  term.on = true;
  return StartResult::shown;
}

void draw(ScreenModel& model) {
  if (!term.on) return;
  term.dirty |= model.takeChangedRows();
  if (takeResizeRequest()) {
    querySize();
    term.repaint = true;
  }
  if (term.broken) {
    term.dirty = 0;
    return;
  }
  if (!sendPending()) return;  // still busy with the last draw: the latest screen comes later
  if (term.repaint) {
    resetAttributes();
    term.pending += term.caps.clear;
    term.row = term.column = 1;
    for (auto& row : *term.shown) row.fill(kUnknown);
    term.dirty = (1u << kRows) - 1;
    term.cursorShown = -1;
    term.repaint = false;
    if (tooSmall()) drawNotice();
  }
  for (int r = 1; r <= kRows; ++r) {
    if (term.dirty & (1u << (r - 1))) drawRow(model, r);
  }
  term.dirty = 0;
  placeCursor(model);
  sendPending();
}

std::string readKey() {
  if (!term.keyboard) return {};
  readAvailable();
  std::string key = term.keys.next();
  if (!key.empty() || !term.keys.partial()) return key;
  // The start of a key's sequence: the rest comes with it, or this was the Escape key.
  if (system::keysWithin(kEscapeWaitMillis)) readAvailable();
  return term.keys.next(/*final=*/true);
}

void bell() {
  if (!term.on || term.broken) return;
  term.pending += '\a';
  sendPending();
}

void stop(ScreenModel& model) {
  if (!term.on) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitMillis);
  sendPendingUntil(deadline);
  // On a terminal just the screen's height, a status line left on the last row would have the
  // shell's next line scroll the top of the screen away (a failure's reason among it): where
  // the rows above it are empty, it comes up under the last row that shows anything.
  int above = lastRowShown(model, kRows - 1);
  if (!term.broken && term.rows == kRows && fullSize() && above < kRows - 1 && lastRowShown(model) == kRows) {
    model.moveRow(kRows, above + 1);
  }
  draw(model);
  sendPendingUntil(deadline);
  if (!term.broken) {
    if (fullSize()) {
      // The screen is in place: the cursor goes to the line below the last row that shows
      // anything, so that what the shell writes next takes the empty rows first and scrolls
      // nothing of the screen away. It is shown first: a console drawn in a terminal (Wine's)
      // leaves the terminal's cursor where it was while its own is hidden.
      resetAttributes();
      term.pending += term.caps.showCursor;
      int last = lastRowShown(model);
      if (last < kRows) {
        term.pending += cursorTo(last + 1, 1);
      } else {
        term.pending += cursorTo(kRows, 1);
        term.pending += "\r\n";
      }
    } else {
      // Rows left out or cut: the whole screen once more as lines, which the terminal scrolls
      // as far as it must.
      resetAttributes();
      term.pending += term.caps.clear;
      term.row = term.column = 1;
      printRows(model);
    }
    term.pending += term.caps.wrapOn;
    term.pending += term.caps.showCursor;
    sendPendingUntil(deadline);
  }
  system::giveBack();
  term.pending.clear();
  term.on = false;
  term.keyboard = false;
}

int inputFd() { return term.keyboard ? system::inputFd() : -1; }

void noteKeyboardWait(bool reported) {
  if (term.keyboard) system::noteKeyboardWait(reported);
}

bool takeHangUp() { return std::exchange(term.hungUp, false); }

int outputWaitingFd() {
  return term.on && !term.broken && !term.pending.empty() ? system::outputFd() : -1;
}

}  // namespace vk::platform::terminal
