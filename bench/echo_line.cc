// The plainest program that answers a key on a line: a blocking read of one byte and a write of
// it back. The yardstick for the door's key-to-answer time (bench_door_figures, bench_line_kinds),
// on each kind of line the door has: a device it opens, a descriptor it is handed (a socket, a
// terminal on standard input), a connection it makes.
//
//   build/bench_echo_line DEVICE
//   build/bench_echo_line --fd N
//   build/bench_echo_line --connect PORT        (to 127.0.0.1)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  int fd = -1;
  if (std::strcmp(argv[1], "--fd") == 0 && argc > 2) {
    fd = std::atoi(argv[2]);
  } else if (std::strcmp(argv[1], "--connect") == 0 && argc > 2) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[2])));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  } else {
    fd = open(argv[1], O_RDWR | O_NOCTTY);
  }
  if (fd < 0) return 1;
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  char c;
  while (read(fd, &c, 1) == 1) {
    if (write(fd, &c, 1) != 1) break;
  }
  return 0;
}
