// A pseudo-terminal that has modem-control lines, for tests: preloaded into a program
// (LD_PRELOAD), it answers the modem-line requests on pseudo-terminal devices as a serial port
// would, with carrier detect high while the file named by VK_TEST_CARRIER_FILE begins with "1"
// and low otherwise. Raising or setting the lines is accepted and changes nothing. Without that
// variable every request goes to the system as it is.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>

namespace {

using IoctlFn = int (*)(int, unsigned long, ...);

bool isPseudoTerminalDevice(int fd) {
  struct stat st;
  // Unix 98 pseudo-terminal devices have the majors 136 to 143.
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
         major(st.st_rdev) <= 143;
}

bool carrierPresent(const char* file) {
  int fd = open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char c = 0;
  ssize_t n = read(fd, &c, 1);
  close(fd);
  return n == 1 && c == '1';
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  static auto real = reinterpret_cast<IoctlFn>(dlsym(RTLD_NEXT, "ioctl"));
  const char* file = std::getenv("VK_TEST_CARRIER_FILE");
  bool modemRequest = request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS ||
                      request == TIOCMBIC;
  if (file && modemRequest && isPseudoTerminalDevice(fd)) {
    if (request == TIOCMGET) {
      int bits = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR;
      if (carrierPresent(file)) bits |= TIOCM_CD;
      *static_cast<int*>(arg) = bits;
    }
    return 0;
  }
  return real(fd, request, arg);
}
