#include "platform/console/terminal_system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/posix_extras.h"

namespace vk::platform::terminal::system {

namespace {

struct Handles {
  int out = -1;  // a description of our own on the terminal, not blocking
  bool outOwned = false;
  int in = -1;  // the keyboard, when standard input is a terminal
  termios saved{};
  bool savedValid = false;
  // The coarse clock's millisecond when the keyboard was last found without keys, -1 when it
  // may have some.
  long emptyAt = -1;
  // Until when the keyboard is left alone: a door in the background of its terminal cannot
  // read it, and keys waiting there for the shell would wake every wait.
  long asideUntil = 0;
};

// How long a keyboard the door cannot read (in the background) is left alone.
constexpr long kAsideMillis = 1000;

Handles handles;

void takeKeyboard() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &handles.saved) != 0) return;
  handles.savedValid = true;
  termios raw = handles.saved;
  // Keys at once and unechoed; Ctrl-S, Ctrl-Q, Ctrl-V and Ctrl-Z are keys, not line controls.
  // Ctrl-C and Ctrl-\ keep their signals, which end the door the orderly way.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
  raw.c_lflag |= ISIG;
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  handles.in = STDIN_FILENO;
}

}  // namespace

bool outputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

bool inputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

bool take() {
  // A description of the terminal of our own, so that not blocking on it leaves the shell's
  // standard output as it was.
  handles.out = extras::reopenDescriptor(STDOUT_FILENO, O_WRONLY);
  handles.outOwned = handles.out >= 0;
  if (handles.out < 0) handles.out = STDOUT_FILENO;
  takeKeyboard();
  return handles.in >= 0;
}

bool size(int& rows, int& columns) {
  winsize ws{};
  if (ioctl(handles.out, TIOCGWINSZ, &ws) != 0) return false;
  rows = ws.ws_row;
  columns = ws.ws_col;
  return true;
}

long write(std::string_view bytes) {
  for (;;) {
    ssize_t n = ::write(handles.out, bytes.data(), bytes.size());
    if (n >= 0) return n > 0 ? static_cast<long>(n) : -1;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

void waitWritable(int millis) {
  pollfd p{handles.out, POLLOUT, 0};
  poll(&p, 1, millis);
}

long readKeys(char* buffer, size_t capacity) {
  if (handles.in < 0) return 0;
  long now = coarseMillis();
  if (handles.emptyAt == now || now < handles.asideUntil) return 0;  // none came since the last look found none
  // Only what is there: the keyboard's terminal may be set to wait for a byte by someone else
  // (the caller's line on the same terminal), and a read that waits would hold the door, stops
  // and all.
  pollfd p{handles.in, POLLIN, 0};
  int ready = poll(&p, 1, 0);
  // A terminal whose other side has closed says so at every look, for good. A read that fails
  // or finds nothing is no hang-up by itself: a door in the background of its terminal reads
  // it with EIO, and another reader of the terminal may have taken the keys first.
  if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return -1;
  if (ready <= 0 || !(p.revents & POLLIN)) {
    handles.emptyAt = now;
    return 0;
  }
  ssize_t n = ::read(handles.in, buffer, capacity);
  if (n < 0 && errno == EIO) handles.asideUntil = now + kAsideMillis;  // in the background
  // A read that filled the buffer may have left keys behind; any other took them all.
  handles.emptyAt = n > 0 && static_cast<size_t>(n) == capacity ? -1 : now;
  return n > 0 ? n : 0;
}

bool keysWithin(int millis) {
  if (handles.in < 0) return false;
  pollfd p{handles.in, POLLIN, 0};
  bool came = poll(&p, 1, millis) > 0;
  handles.emptyAt = came ? -1 : coarseMillis();
  return came;
}

void noteKeyboardWait(bool reported) {
  if (handles.in >= 0) handles.emptyAt = reported ? -1 : coarseMillis();
}

void giveBack() {
  if (handles.savedValid) tcsetattr(STDIN_FILENO, TCSANOW, &handles.saved);
  if (handles.outOwned) ::close(handles.out);
  handles = Handles{};
}

int inputFd() { return handles.in >= 0 && coarseMillis() >= handles.asideUntil ? handles.in : -1; }

int outputFd() { return handles.out; }

}  // namespace vk::platform::terminal::system
