#include "platform/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <ncursesw/curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>

#include "platform/cp437.h"

namespace vk::platform::terminal {

namespace {

SCREEN* term = nullptr;
bool sixteenColours = false;

// The PC palette's first eight colours in curses' numbering.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short pairFor(int fg, int bg) {
  return sixteenColours ? static_cast<short>(1 + (fg & 15) * 8 + (bg & 7))
                        : static_cast<short>(1 + (fg & 7) * 8 + (bg & 7));
}

// Key codes of curses for keys without a character, and the PC scan codes the door knows.
struct ScanKey {
  int key;
  int scan;
};
constexpr ScanKey kScanKeys[] = {
    {KEY_HOME, 71}, {KEY_UP, 72},   {KEY_PPAGE, 73}, {KEY_LEFT, 75}, {KEY_RIGHT, 77},
    {KEY_END, 79},  {KEY_DOWN, 80}, {KEY_NPAGE, 81}, {KEY_IC, 82},   {KEY_DC, 83},
};

}  // namespace

bool start() {
  if (term) return true;
  if (!isatty(STDOUT_FILENO)) return false;
  // The sysop's terminal is taken to speak UTF-8 whatever the locale variables say.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
  set_escdelay(25);
  term = newterm(nullptr, stdout, stdin);
  if (!term) return false;
  set_term(term);
  cbreak();  // keys at once, while the terminal's Ctrl-C still ends the door
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    sixteenColours = COLORS >= 16 && COLOR_PAIRS >= 129;
    int fgs = sixteenColours ? 16 : 8;
    for (int fg = 0; fg < fgs; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        short cf = static_cast<short>(kPcToCurses[fg & 7] + (fg >= 8 ? 8 : 0));
        init_pair(pairFor(fg, bg), cf, kPcToCurses[bg]);
      }
    }
  }
  // Terminals send cursor keys in either of two forms, whatever mode they were asked for.
  const struct {
    const char* seq;
    int key;
  } alternates[] = {
      {"\x1b[A", KEY_UP},   {"\x1b[B", KEY_DOWN},  {"\x1b[C", KEY_RIGHT}, {"\x1b[D", KEY_LEFT},
      {"\x1b[H", KEY_HOME}, {"\x1b[F", KEY_END},   {"\x1bOA", KEY_UP},    {"\x1bOB", KEY_DOWN},
      {"\x1bOC", KEY_RIGHT}, {"\x1bOD", KEY_LEFT}, {"\x1bOH", KEY_HOME},  {"\x1bOF", KEY_END},
      {"\x1b[1~", KEY_HOME}, {"\x1b[4~", KEY_END}, {"\x1b[7~", KEY_HOME}, {"\x1b[8~", KEY_END},
  };
  for (const auto& a : alternates) {
    if (key_defined(a.seq) == 0) define_key(a.seq, a.key);
  }
  clearok(curscr, TRUE);
  return true;
}

bool active() { return term != nullptr; }

void draw(ScreenModel& model) {
  if (!term) return;
  uint32_t rows = model.takeChangedRows();
  int lines = LINES, cols = COLS;
  for (int r = 1; r <= kRows && r <= lines; ++r) {
    if (!(rows & (1u << (r - 1)))) continue;
    for (int c = 1; c <= kColumns && c <= cols; ++c) {
      const Cell& cell = model.cell(r, c);
      attr_t attr = A_NORMAL;
      if (!sixteenColours && (cell.fg & 8)) attr |= A_BOLD;
      if (cell.fg & 16) attr |= A_BLINK;
      wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), 0};
      cchar_t cc;
      setcchar(&cc, glyph, attr, has_colors() ? pairFor(cell.fg, cell.bg) : 0, nullptr);
      mvadd_wch(r - 1, c - 1, &cc);  // the terminal's last cell answers ERR yet is drawn
    }
  }
  int row = model.cursorRow(), col = model.cursorColumn() > kColumns ? kColumns : model.cursorColumn();
  bool show = model.cursorVisible() && row <= lines && col <= cols;
  curs_set(show ? 1 : 0);
  if (show) move(row - 1, col - 1);
  refresh();
}

std::string readKey() {
  if (!term) return {};
  for (;;) {
    wint_t wch;
    int kind = wget_wch(stdscr, &wch);
    if (kind == ERR) return {};
    if (kind == KEY_CODE_YES) {
      int key = static_cast<int>(wch);
      if (key == KEY_RESIZE) {
        clearok(curscr, TRUE);
        continue;
      }
      if (key >= KEY_F(1) && key <= KEY_F(10)) {
        return std::string{'\0', static_cast<char>(59 + key - KEY_F(1))};
      }
      if (key == KEY_BACKSPACE) return std::string(1, '\b');
      if (key == KEY_ENTER) return std::string(1, '\r');
      for (const ScanKey& s : kScanKeys) {
        if (s.key == key) return std::string{'\0', static_cast<char>(s.scan)};
      }
      continue;  // a key the door has no code for
    }
    if (wch == 127) return std::string(1, '\b');
    int b = unicodeToCp437(static_cast<char32_t>(wch));
    if (b < 0) continue;  // a character code page 437 cannot show
    return std::string(1, static_cast<char>(b));
  }
}

void bell() {
  if (term) beep();
}

void stop() {
  if (!term) return;
  curs_set(1);
  attrset(A_NORMAL);
  refresh();
  endwin();
  delscreen(term);
  term = nullptr;
  std::fflush(stdout);
}

int inputFd() { return term ? STDIN_FILENO : -1; }

}  // namespace vk::platform::terminal
