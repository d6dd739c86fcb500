#include "support/vt_screen.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include "common/cp437.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vk::testing {

namespace {

VtCell fromVterm(const VTermScreenCell& c) {
  VtCell out;
  out.glyph = c.chars[0] ? static_cast<char32_t>(c.chars[0]) : U' ';
  out.fg = VTERM_COLOR_IS_INDEXED(&c.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&c.fg) ? c.fg.indexed.idx : -1;
  out.bg = VTERM_COLOR_IS_INDEXED(&c.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&c.bg) ? c.bg.indexed.idx : -1;
  out.blink = c.attrs.blink;
  out.bold = c.attrs.bold;
  return out;
}

VTermScreenCallbacks callbacks() {
  VTermScreenCallbacks cb{};
  cb.sb_pushline = [](int cols, const VTermScreenCell* cells, void* self) {
    return VtScreen::pushLineFor(cols, cells, self);
  };
  return cb;
}

const VTermScreenCallbacks kCallbacks = callbacks();

}  // namespace

VtScreen::VtScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

void VtScreen::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
}

int VtScreen::pushLineFor(int columns, const void* cells, void* self) {
  auto* vt = static_cast<VtScreen*>(self);
  const auto* c = static_cast<const VTermScreenCell*>(cells);
  std::vector<VtCell> line;
  for (int i = 0; i < columns; ++i) line.push_back(fromVterm(c[i]));
  vt->scrolledOff_.push_back(std::move(line));
  return 1;
}

int VtScreen::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtScreen::cursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

std::vector<VtCell> VtScreen::lineAboveCursor(int above) const {
  int row = cursorRow() - above;  // 1-based screen row; 0 and below reach into what scrolled off
  if (row >= 1 && row <= rows_) {
    std::vector<VtCell> line;
    for (int c = 1; c <= columns_; ++c) line.push_back(cell(row, c));
    return line;
  }
  long index = static_cast<long>(scrolledOff_.size()) + row - 1;
  if (row < 1 && index >= 0) return scrolledOff_[static_cast<size_t>(index)];
  return std::vector<VtCell>(static_cast<size_t>(columns_));
}

std::string VtScreen::lineAboveCursorText(int above) const { return textOf(lineAboveCursor(above)); }

std::vector<VtCell> VtScreen::lineFromStart(int n) const {
  return lineAboveCursor(cursorRow() + static_cast<int>(scrolledOff_.size()) - n);
}

std::string VtScreen::lineFromStartText(int n) const { return textOf(lineFromStart(n)); }

VtScreen::~VtScreen() { vterm_free(vt_); }

void VtScreen::feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

void VtScreen::feedCp437(std::string_view bytes) {
  std::string utf8;
  for (char ch : bytes) {
    auto b = static_cast<uint8_t>(ch);
    if (b >= 0x80 || b == 1 || b == 2) {
      utf8 += common::utf8(common::cp437ToUnicode(b));
    } else {
      utf8 += ch;
    }
  }
  feed(utf8);
}

VtCell VtScreen::cell(int row, int column) const {
  VTermScreenCell c{};
  VTermPos pos{row - 1, column - 1};
  if (!vterm_screen_get_cell(screen_, pos, &c)) return VtCell{};
  return fromVterm(c);
}

std::string VtScreen::rowText(int row) const {
  std::vector<VtCell> line;
  for (int c = 1; c <= columns_; ++c) line.push_back(cell(row, c));
  return textOf(line);
}

std::string textOf(const std::vector<VtCell>& cells) {
  std::string s;
  for (const VtCell& cell : cells) {
    char32_t g = cell.glyph;
    if (g < 0x80) {
      s += static_cast<char>(g);
    } else if (g < 0x800) {
      s += static_cast<char>(0xC0 | (g >> 6));
      s += static_cast<char>(0x80 | (g & 0x3F));
    } else {
      s += static_cast<char>(0xE0 | (g >> 12));
      s += static_cast<char>(0x80 | ((g >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (g & 0x3F));
    }
  }
  return s;
}

std::string PtyChild::pump(int millis) {
  std::string got;
  char buf[8192];
  int wait = millis;
  for (;;) {
    pollfd p{terminalFd, POLLIN, 0};
    if (poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN)) break;
    ssize_t n = read(terminalFd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
    wait = 0;
  }
  output += got;
  return got;
}

namespace {

// The value of a "Name:  value kB" line of /proc/PID/status (PID 0: this process); 0 when none.
long statusKilobytes(pid_t pid, const char* name) {
  std::ifstream in(pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status");
  std::string line;
  size_t n = std::strlen(name);
  while (std::getline(in, line)) {
    if (line.compare(0, n, name) == 0) return std::atol(line.c_str() + n);
  }
  return 0;
}

}  // namespace

void PtyChild::noteHighWater() {
  if (long hwm = statusKilobytes(pid, "VmHWM:"); hwm > lastHighWater) lastHighWater = hwm;
}

void PtyChild::takePeak(const rusage& usage) {
  // The peak the system keeps for a process counts what it had before its exec too: a copy of
  // the test's own memory. Where the program went beyond that, the peak is the program's; else
  // its own high-water mark as last read while it ran, which the exec began anew.
  constexpr long kChildsOwnKilobytes = 1024;  // what the child touched between fork and exec
  peakKilobytes = usage.ru_maxrss > forkKilobytes + kChildsOwnKilobytes ? usage.ru_maxrss : lastHighWater;
}

int PtyChild::wait(int millis) {
  if (pid < 0) return -1;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  int status = 0;
  for (;;) {
    pump(10);
    noteHighWater();
    rusage usage{};
    pid_t r = wait4(pid, &status, WNOHANG, &usage);
    if (r == pid) takePeak(usage);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      pid = -1;
      return -1;
    }
  }
  pump(10);
  pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PtyChild::endsWithin(int millis, int& status) {
  if (pid < 0) return false;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  int raw = 0;
  while (std::chrono::steady_clock::now() < end) {
    pump(10);
    noteHighWater();
    rusage usage{};
    if (wait4(pid, &raw, WNOHANG, &usage) == pid) {
      takePeak(usage);
      pid = -1;
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      return true;
    }
  }
  return false;
}

PtyChild& PtyChild::operator=(PtyChild&& o) noexcept {
  if (this != &o) {
    this->~PtyChild();
    pid = o.pid;
    terminalFd = o.terminalFd;
    output = std::move(o.output);
    startModes = o.startModes;
    forkKilobytes = o.forkKilobytes;
    lastHighWater = o.lastHighWater;
    o.pid = -1;
    o.terminalFd = -1;
  }
  return *this;
}

void PtyChild::resize(int rows, int columns) const {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ioctl(terminalFd, TIOCSWINSZ, &ws);
}

bool PtyChild::modesRestored() const {
  termios now{};
  if (tcgetattr(terminalFd, &now) != 0) return false;
  return now.c_iflag == startModes.c_iflag && now.c_oflag == startModes.c_oflag &&
         now.c_lflag == startModes.c_lflag &&
         std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(startModes.c_cc));
}

PtyChild::~PtyChild() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (terminalFd >= 0) close(terminalFd);
  pid = -1;
  terminalFd = -1;
}

int boundUser() { return geteuid() == 0 ? 65534 : -1; }

namespace {

// The directory of copies of programs for other users, made once and removed when the tests end.
struct SharedPrograms {
  std::string dir;
  ~SharedPrograms() {
    if (dir.empty()) return;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") unlink((dir + "/" + n).c_str());
      }
      closedir(d);
    }
    rmdir(dir.c_str());
  }
};

}  // namespace

std::string programFor(const std::string& path, int uid) {
  if (uid < 0) return path;
  static SharedPrograms shared;
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  if (shared.dir.empty()) {
    char tmpl[] = "/tmp/vkarena-programs-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    shared.dir = tmpl;
    chmod(shared.dir.c_str(), 0755);
  }
  std::string copy = shared.dir + "/" + path.substr(path.rfind('/') + 1);
  if (access(copy.c_str(), X_OK) != 0) {
    std::ifstream in(path, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
    out.close();
    chmod(copy.c_str(), 0755);
  }
  return copy;
}

PtyChild spawnOnPty(const std::vector<std::string>& argv, const std::string& dir, int rows,
                    int columns, const std::string& controllingTty) {
  return spawnOnPty(argv, dir, rows, columns, controllingTty, SpawnLimits{});
}

PtyChild spawnOnPty(const std::vector<std::string>& argv, const std::string& dir, int rows,
                    int columns, const std::string& controllingTty, const SpawnLimits& limits) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  termios modes{};
  tcgetattr(slave, &modes);
  std::string program = programFor(argv.at(0), limits.uid);
  long before = statusKilobytes(0, "VmRSS:");
  // Closed by the exec: the program runs once the test reads its end.
  int execed[2];
  if (pipe2(execed, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(execed[0]);
    close(master);
    setsid();
    if (controllingTty.empty()) {
      ioctl(slave, TIOCSCTTY, 0);
    } else {
      // The first terminal a session leader opens becomes its controlling terminal.
      int line = open(controllingTty.c_str(), O_RDWR);
      if (line < 0) _exit(125);
      close(line);
    }
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    for (const auto& [from, to] : limits.descriptors) {
      if (from == to) {
        fcntl(to, F_SETFD, 0);
      } else {
        dup2(from, to);
      }
    }
    // Nothing else of the test's reaches the program (a runner's log left open across exec):
    // it holds what a BBS hands a door, and no more.
    for (int fd = 3; fd < 1024; ++fd) {
      bool handed = fd == execed[1];
      for (const auto& d : limits.descriptors) handed = handed || d.second == fd;
      if (!handed) close(fd);
    }
    if (limits.fileSizeLimit >= 0) {
      // As a BBS's limits come: a write past them signals the door, which must not die of it.
      signal(SIGXFSZ, SIG_DFL);
      rlimit r{};
      r.rlim_cur = r.rlim_max = static_cast<rlim_t>(limits.fileSizeLimit);
      setrlimit(RLIMIT_FSIZE, &r);
    }
    if (limits.openFiles >= 0) {
      rlimit r{};
      r.rlim_cur = r.rlim_max = static_cast<rlim_t>(limits.openFiles);
      setrlimit(RLIMIT_NOFILE, &r);
    }
    if (limits.uid >= 0) {
      if (setgroups(limits.groups.size(), limits.groups.data()) != 0) _exit(124);
      if (setgid(static_cast<gid_t>(limits.uid)) != 0 || setuid(static_cast<uid_t>(limits.uid)) != 0) {
        _exit(124);
      }
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TERM", limits.term.c_str(), 1);
    for (const std::string& e : limits.environment) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args[0] = const_cast<char*>(program.c_str());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(slave);
  close(execed[1]);
  char ignored;
  while (read(execed[0], &ignored, 1) < 0 && errno == EINTR) {
  }
  close(execed[0]);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  PtyChild child;
  child.pid = pid;
  child.terminalFd = master;
  child.startModes = modes;
  child.forkKilobytes = before;
  child.noteHighWater();  // its start, for a program that ends before the first wait looks
  return child;
}

}  // namespace vk::testing
