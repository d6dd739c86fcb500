// The plainest program that answers a key on a line: a blocking read of one byte and a write of
// it back. The yardstick for the door's key-to-answer time (bench_door_figures).
//
//   build/bench_echo_line DEVICE
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  int fd = open(argv[1], O_RDWR | O_NOCTTY);
  if (fd < 0) return 1;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  char c;
  while (read(fd, &c, 1) == 1) {
    if (write(fd, &c, 1) != 1) break;
  }
  return 0;
}
