#include "platform/console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <memory>

#include "platform/console/cp437.h"
#include "platform/console/key_decoder.h"
#include "platform/stop.h"
#include "platform/console/terminfo.h"

namespace vk::platform::terminal {

namespace {

// [SECTION] State

// The PC palette's first eight colours in ANSI's numbering (which swaps red and blue).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// A cell no model cell equals: what the terminal shows there is not known.
constexpr Cell kUnknown{0, 0xFF, 0xFF};
// How long the end waits for a terminal that takes no output, and how long a lone ESC from the
// keyboard waits for the rest of a key's sequence.
constexpr int kEndWaitMillis = 40;
constexpr int kEscapeWaitMillis = 10;

struct Terminal {
  bool on = false;
  bool broken = false;  // the terminal went away: drawing stops
  int out = -1;         // a descriptor of our own on the terminal, not blocking
  bool outOwned = false;
  int in = -1;  // the keyboard, when standard input is a terminal
  termios saved{};
  bool savedValid = false;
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

Terminal t;

// [SECTION] Layout

// Room for the whole model and nothing left out.
bool fullSize() { return t.rows >= kRows && t.columns >= kColumns; }
// Too small to show the status row in place of row 24: the last row carries a notice instead.
bool tooSmall() { return t.rows < kRows - 1 || t.columns < kColumns; }

// The terminal row that shows model row `r`; 0 when none does.
int terminalRow(int r) {
  if (fullSize()) return r;
  if (!tooSmall()) return r <= kRows - 2 ? r : r == kRows ? t.rows : 0;
  return r < t.rows ? r : 0;
}

void querySize() {
  winsize ws{};
  if (ioctl(t.out, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    t.rows = ws.ws_row;
    t.columns = ws.ws_col;
  } else {
    t.rows = kRows;
    t.columns = kColumns;
  }
}

// [SECTION] Output

// Hands the terminal what waits, as much as it takes now. True when nothing waits any more.
bool sendPending() {
  while (!t.pending.empty()) {
    ssize_t n = ::write(t.out, t.pending.data(), t.pending.size());
    if (n > 0) {
      t.pending.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    t.broken = true;  // the terminal is gone: nothing it shows matters any more
    t.pending.clear();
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
    pollfd p{t.out, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(left));
  }
}

void moveTo(int row, int column) {
  if (t.row == row && t.column == column) return;
  t.pending += cursorTo(row, column);
  t.row = row;
  t.column = column;
}

void resetAttributes() {
  t.pending += t.caps.resetColours;
  t.attrsKnown = true;
  t.fg = t.bg = -1;
  t.bold = t.blinking = false;
}

void setAttributes(const Cell& cell) {
  int fg = cell.fg & 15, bg = cell.bg & 7;
  bool blink = (cell.fg & 16) != 0;
  // Terminals of eight colours show the bright half of the palette as bold.
  bool bold = (fg & 8) && t.caps.colours < 16;
  if (!t.attrsKnown || (t.blinking && !blink) || (t.bold && !bold)) resetAttributes();
  if (blink && !t.blinking) {
    t.pending += t.caps.blink;
    t.blinking = true;
  }
  if (bold && !t.bold) {
    t.pending += t.caps.bold;
    t.bold = true;
  }
  if (t.caps.colours == 0) return;
  if (fg != t.fg) {
    t.pending += t.fgSequence[static_cast<size_t>(fg)];
    t.fg = fg;
  }
  if (bg != t.bg) {
    t.pending += t.bgSequence[static_cast<size_t>(bg)];
    t.bg = bg;
  }
}

void putCell(const Cell& cell) {
  setAttributes(cell);
  t.pending += utf8(cp437ToUnicode(cell.ch));
  if (t.column > 0) ++t.column;
  if (t.column > t.columns) t.row = t.column = 0;  // at the margin: where it goes next varies
}

// The terminal's very last cell can be written without scrolling the screen.
bool lastCellSafe() { return !t.caps.autoMargins || t.caps.lateWrap || !t.caps.wrapOff.empty(); }

void drawNotice() {
  std::string notice = "vkarena wants a terminal of 80 x 25; this one is " +
                       std::to_string(t.columns) + " x " + std::to_string(t.rows);
  if (notice.size() > static_cast<size_t>(t.columns - 1)) notice.resize(static_cast<size_t>(t.columns - 1));
  moveTo(t.rows, 1);
  resetAttributes();
  t.pending += notice;
  t.row = t.column = 0;
}

void drawRow(const ScreenModel& model, int r) {
  int row = terminalRow(r);
  if (row == 0) return;
  auto& shown = (*t.shown)[static_cast<size_t>(r - 1)];
  int last = t.columns < kColumns ? t.columns : kColumns;
  for (int c = 1; c <= last; ++c) {
    const Cell& cell = model.cell(r, c);
    Cell& was = shown[static_cast<size_t>(c - 1)];
    if (cell == was) continue;
    if (row == t.rows && c == t.columns && !lastCellSafe()) continue;
    moveTo(row, c);
    putCell(cell);
    was = cell;
  }
}

void placeCursor(const ScreenModel& model) {
  int row = terminalRow(model.cursorRow());
  int column = model.cursorColumn() > kColumns ? kColumns : model.cursorColumn();
  int show = model.cursorVisible() && row > 0 && column <= t.columns ? 1 : 0;
  if (show) moveTo(row, column);
  if (show != t.cursorShown) {
    t.pending += show ? t.caps.showCursor : t.caps.hideCursor;
    t.cursorShown = show;
  }
}

// The model as lines of text from the cursor on, each ended by CR LF: the door's last screen
// left on the terminal for good, as much of each row as the terminal is wide.
void printRows(const ScreenModel& model) {
  int last = t.columns < kColumns ? t.columns : kColumns;
  if (last == t.columns && !lastCellSafe()) --last;  // a full row would wrap before its CR LF
  const Cell blank{};
  for (int r = 1; r <= kRows; ++r) {
    int end = last;
    while (end > 0 && model.cell(r, end) == blank) --end;  // the model keeps no code 0
    for (int c = 1; c <= end; ++c) putCell(model.cell(r, c));
    resetAttributes();
    t.pending += "\r\n";
  }
}

// [SECTION] The keyboard

void readAvailable() {
  char buf[KeyDecoder::kCapacity];
  ssize_t n;
  do {
    n = ::read(t.in, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  if (n > 0) t.keys.feed(std::string_view(buf, static_cast<size_t>(n)));
}

void takeKeyboard() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &t.saved) != 0) return;
  t.savedValid = true;
  termios raw = t.saved;
  // Keys at once and unechoed; Ctrl-S, Ctrl-Q, Ctrl-V and Ctrl-Z are keys, not line controls.
  // Ctrl-C and Ctrl-\ keep their signals, which end the door the orderly way.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
  raw.c_lflag |= ISIG;
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  t.in = STDIN_FILENO;
}

}  // namespace

// [SECTION] Operations

StartResult start() {
  if (t.on) return StartResult::shown;
  if (!isatty(STDOUT_FILENO)) return StartResult::noTerminal;
  if (!loadTerminalCaps(STDOUT_FILENO, t.caps)) return StartResult::cannotPlaceCursor;
  // A description of the terminal of our own, so that not blocking on it leaves the shell's
  // standard output as it was.
  t.out = ::open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  t.outOwned = t.out >= 0;
  if (t.out < 0) t.out = STDOUT_FILENO;
  for (int fg = 0; fg < 16; ++fg) {
    int ansi = kPcToAnsi[fg & 7] + (fg >= 8 && t.caps.colours >= 16 ? 8 : 0);
    t.fgSequence[static_cast<size_t>(fg)] = setForeground(ansi);
  }
  for (int bg = 0; bg < 8; ++bg) t.bgSequence[static_cast<size_t>(bg)] = setBackground(kPcToAnsi[bg]);
  takeKeyboard();
  querySize();
  t.shown = std::make_unique<std::array<std::array<Cell, kColumns>, kRows>>();
  t.pending += t.caps.wrapOff;
  t.repaint = true;
  t.on = true;
  return StartResult::shown;
}

void draw(ScreenModel& model) {
  if (!t.on) return;
  t.dirty |= model.takeChangedRows();
  if (takeResizeRequest()) {
    querySize();
    t.repaint = true;
  }
  if (t.broken) {
    t.dirty = 0;
    return;
  }
  if (!sendPending()) return;  // still busy with the last draw: the latest screen comes later
  if (t.repaint) {
    resetAttributes();
    t.pending += t.caps.clear;
    t.row = t.column = 1;
    for (auto& row : *t.shown) row.fill(kUnknown);
    t.dirty = (1u << kRows) - 1;
    t.cursorShown = -1;
    t.repaint = false;
    if (tooSmall()) drawNotice();
  }
  for (int r = 1; r <= kRows; ++r) {
    if (t.dirty & (1u << (r - 1))) drawRow(model, r);
  }
  t.dirty = 0;
  placeCursor(model);
  sendPending();
}

std::string readKey() {
  if (t.in < 0) return {};
  readAvailable();
  std::string key = t.keys.next();
  if (!key.empty() || !t.keys.partial()) return key;
  // The start of a key's sequence: the rest comes with it, or this was the Escape key.
  pollfd p{t.in, POLLIN, 0};
  if (poll(&p, 1, kEscapeWaitMillis) > 0) readAvailable();
  return t.keys.next(/*final=*/true);
}

void bell() {
  if (!t.on || t.broken) return;
  t.pending += '\a';
  sendPending();
}

void stop(ScreenModel& model) {
  if (!t.on) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitMillis);
  sendPendingUntil(deadline);
  draw(model);
  sendPendingUntil(deadline);
  if (!t.broken) {
    if (fullSize()) {
      // The screen is in place: the cursor goes to the line below its last row.
      resetAttributes();
      t.pending += cursorTo(kRows, 1);
      t.pending += "\r\n";
    } else {
      // Rows left out or cut: the whole screen once more as lines, which the terminal scrolls
      // as far as it must.
      resetAttributes();
      t.pending += t.caps.clear;
      t.row = t.column = 1;
      printRows(model);
    }
    t.pending += t.caps.wrapOn;
    t.pending += t.caps.showCursor;
    sendPendingUntil(deadline);
  }
  if (t.savedValid) tcsetattr(STDIN_FILENO, TCSANOW, &t.saved);
  if (t.outOwned) ::close(t.out);
  t.pending.clear();
  t.on = false;
  t.in = -1;
  t.out = -1;
}

int inputFd() { return t.in; }

int outputWaitingFd() { return t.on && !t.broken && !t.pending.empty() ? t.out : -1; }

}  // namespace vk::platform::terminal
