#include "support/vt_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include "platform/cp437.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vk::testing {

VtScreen::VtScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() { vterm_free(vt_); }

void VtScreen::feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

void VtScreen::feedCp437(std::string_view bytes) {
  std::string utf8;
  for (char ch : bytes) {
    auto b = static_cast<uint8_t>(ch);
    if (b >= 0x80 || b == 1 || b == 2) {
      utf8 += platform::utf8(platform::cp437ToUnicode(b));
    } else {
      utf8 += ch;
    }
  }
  feed(utf8);
}

VtCell VtScreen::cell(int row, int column) const {
  VTermScreenCell c{};
  VTermPos pos{row - 1, column - 1};
  VtCell out;
  if (!vterm_screen_get_cell(screen_, pos, &c)) return out;
  out.glyph = c.chars[0] ? static_cast<char32_t>(c.chars[0]) : U' ';
  out.fg = VTERM_COLOR_IS_INDEXED(&c.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&c.fg) ? c.fg.indexed.idx : -1;
  out.bg = VTERM_COLOR_IS_INDEXED(&c.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&c.bg) ? c.bg.indexed.idx : -1;
  out.blink = c.attrs.blink;
  out.bold = c.attrs.bold;
  return out;
}

std::string VtScreen::rowText(int row) const {
  std::string s;
  for (int c = 1; c <= columns_; ++c) {
    char32_t g = cell(row, c).glyph;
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
  (void)rows_;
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

int PtyChild::wait(int millis) {
  if (pid < 0) return -1;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  int status = 0;
  for (;;) {
    pump(10);
    pid_t r = waitpid(pid, &status, WNOHANG);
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
    if (waitpid(pid, &raw, WNOHANG) == pid) {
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
    o.pid = -1;
    o.terminalFd = -1;
  }
  return *this;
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
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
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
    if (limits.fileSizeLimit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit r{};
      r.rlim_cur = r.rlim_max = static_cast<rlim_t>(limits.fileSizeLimit);
      setrlimit(RLIMIT_FSIZE, &r);
    }
    if (limits.uid >= 0) {
      if (setgid(static_cast<gid_t>(limits.uid)) != 0 || setuid(static_cast<uid_t>(limits.uid)) != 0) {
        _exit(124);
      }
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(slave);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  PtyChild child;
  child.pid = pid;
  child.terminalFd = master;
  return child;
}

}  // namespace vk::testing
