// An independent terminal emulator (libvterm) for reading what a program drew, and a way to
// run a program on a pseudo-terminal of a given size.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace vk::testing {

struct VtCell {
  char32_t glyph = U' ';
  int fg = -1;  // palette index, -1 for the terminal's default
  int bg = -1;
  bool blink = false;
  bool bold = false;
};

/// A terminal as a sysop's or a caller's: it honours the alternate screen (a program that
/// switches to it and back leaves nothing of itself in sight), and keeps the lines that scroll
/// off its top.
class VtScreen {
 public:
  VtScreen(int rows, int columns);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void feed(std::string_view bytes);
  /// The terminal window made a new size, as a sysop drags it.
  void resize(int rows, int columns);
  /// Bytes as a BBS terminal takes them: code page 437, whose figures 1 and 2 show as faces;
  /// the other control characters keep their effect.
  void feedCp437(std::string_view bytes);
  /// Row and column counted from 1.
  VtCell cell(int row, int column) const;
  /// The glyphs of a row as UTF-8.
  std::string rowText(int row) const;
  /// The cursor's row and column, counted from 1.
  int cursorRow() const;
  int cursorColumn() const;

  /// Lines counted over what scrolled off the top and the screen below it: `above` lines above
  /// the cursor's row (1 is the line just above it). Empty cells when there is no such line.
  std::vector<VtCell> lineAboveCursor(int above) const;
  std::string lineAboveCursorText(int above) const;
  /// Line `n` counted from the first the terminal showed, what scrolled off included: where a
  /// program's screen stands after the end, however far what followed it scrolled.
  std::vector<VtCell> lineFromStart(int n) const;
  std::string lineFromStartText(int n) const;

 private:
 public:
  static int pushLineFor(int columns, const void* cells, void* self);

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, columns_;
  std::vector<std::vector<VtCell>> scrolledOff_;
};

/// The glyphs of cells as UTF-8.
std::string textOf(const std::vector<VtCell>& cells);

/// A program running on the terminal side of a pseudo-terminal.
struct PtyChild {
  pid_t pid = -1;
  int terminalFd = -1;  // the sysop's side: what the program draws comes out here
  std::string output;   // everything read from it so far
  termios startModes{};  // the terminal's modes as the program found them
  long peakKilobytes = 0;  // the program's peak resident memory, once it has ended
  long forkKilobytes = 0;  // what its process had resident before its exec: the test's own
  long lastHighWater = 0;  // the program's own peak as last read while it ran

  /// True when the terminal's modes (input, output, local flags and the control characters)
  /// are as the program found them.
  bool modesRestored() const;

  /// Reads what is there, waiting up to `millis` for the first byte.
  std::string pump(int millis = 50);
  /// Pumps until `done(output)` holds or `millis` pass; returns whether it held.
  template <typename Pred>
  bool pumpUntil(Pred done, int millis = 3000);
  /// Gives the terminal a new size; the program is told with SIGWINCH.
  void resize(int rows, int columns) const;
  /// Waits for the program to end; its exit status, or -1 when it did not end in time (then it is
  /// killed) or ended by a signal.
  int wait(int millis = 5000);
  /// Waits up to `millis` for the program to end by itself; true and its status when it did,
  /// false (and it runs on) when not.
  bool endsWithin(int millis, int& status);
  /// Reads the program's own high-water mark while it runs (its peak since its exec).
  void noteHighWater();
  /// The program's peak once it has ended, from what the system says of the ended process.
  void takePeak(const rusage& usage);
  PtyChild() = default;
  PtyChild(PtyChild&& o) noexcept
      : pid(o.pid), terminalFd(o.terminalFd), output(std::move(o.output)), startModes(o.startModes),
        forkKilobytes(o.forkKilobytes) {
    o.pid = -1;
    o.terminalFd = -1;
  }
  PtyChild& operator=(PtyChild&& o) noexcept;
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;
  ~PtyChild();
};

/// Starts `argv` in directory `dir` on a new pseudo-terminal of `rows` by `columns`, with TERM
/// set to xterm-256color (or as `limits` say). With `controllingTty` given, that device (the modem line) becomes the
/// program's controlling terminal instead, as when a BBS runs the door in the line's session; the
/// pseudo-terminal is then only its standard input and output.
PtyChild spawnOnPty(const std::vector<std::string>& argv, const std::string& dir, int rows,
                    int columns, const std::string& controllingTty = "");

/// How else a door is started: as another user (to meet permissions as a BBS user does), or
/// with a limit on the size of the files it writes (a disk that is full) or on the files it has
/// open.
struct SpawnLimits {
  int uid = -1;                // also the group; with `groups` as its supplementary groups
  std::vector<gid_t> groups;
  long fileSizeLimit = -1;
  long openFiles = -1;  // how many descriptors the program may have open
  std::string term = "xterm-256color";  // the terminal type the program is told
  /// Descriptors of the test that the program gets as these numbers (standard input and output
  /// among them, when a BBS hands the door its line that way).
  std::vector<std::pair<int, int>> descriptors;
  /// More of the program's environment, as NAME=value.
  std::vector<std::string> environment;
};
PtyChild spawnOnPty(const std::vector<std::string>& argv, const std::string& dir, int rows,
                    int columns, const std::string& controllingTty, const SpawnLimits& limits);

/// The user whom a directory's or a device's permissions bind, to run a program as where a test
/// needs them to: 65534 (nobody) when the tests run as root, whom no permission binds; -1 (the
/// tests' own user, whom they bind already) otherwise.
int boundUser();

/// A program that `uid` can run: `path` itself for the tests' own user (-1), else a copy in a
/// directory that every user reaches (the checkout may sit in a private one), removed when the
/// tests end.
std::string programFor(const std::string& path, int uid);

template <typename Pred>
bool PtyChild::pumpUntil(Pred done, int millis) {
  for (int waited = 0; waited < millis; waited += 20) {
    pump(20);
    if (done(output)) return true;
  }
  return done(output);
}

}  // namespace vk::testing
