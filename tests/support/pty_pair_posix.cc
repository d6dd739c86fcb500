#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vk::testing {

PtyPair::PtyPair() {
  char name[256];
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&caller_, &lineKeep_, name, &raw, nullptr) != 0) throw std::runtime_error("openpty");
  linePath_ = name;
  fcntl(caller_, F_SETFD, FD_CLOEXEC);
  fcntl(lineKeep_, F_SETFD, FD_CLOEXEC);
}

void PtyPair::startCollecting() {
  collecting_ = true;
  collector_ = std::thread([this] {
    char buf[4096];
    while (collecting_) {
      pollfd p{caller_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      ssize_t n = read(caller_, buf, sizeof buf);
      if (n <= 0) break;
      std::lock_guard<std::mutex> lock(mutex_);
      collected_.append(buf, static_cast<size_t>(n));
    }
  });
}

void PtyPair::stopCollecting() {
  if (!collector_.joinable()) return;
  collecting_ = false;
  collector_.join();
}

std::string PtyPair::collected() {
  std::lock_guard<std::mutex> lock(mutex_);
  return collected_;
}

std::string PtyPair::collectedWhen(const std::function<bool(const std::string&)>& done, int millis) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  std::string seen = collected();
  while (!done(seen) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    seen = collected();
  }
  return seen;
}

namespace {

int queued(int fd, unsigned long request) {
  int n = 0;
  return fd >= 0 && ioctl(fd, request, &n) == 0 ? n : 0;
}

}  // namespace

void PtyPair::sendAndWait(std::string_view bytes) const {
  send(bytes);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (queued(lineKeep_, FIONREAD) < static_cast<int>(bytes.size()) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool PtyPair::fullUp(int millis) const {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (std::chrono::steady_clock::now() < end) {
    int before = queued(caller_, FIONREAD);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    int now = queued(caller_, FIONREAD);
    if (now == before && now > 0) return true;
  }
  return false;
}

PtyPair::~PtyPair() {
  stopCollecting();
  if (caller_ >= 0) close(caller_);
  if (lineKeep_ >= 0) close(lineKeep_);
}

void PtyPair::linkAs(const std::string& name) const {
  unlink(name.c_str());
  if (symlink(linePath_.c_str(), name.c_str()) != 0) throw std::runtime_error("symlink");
}

void PtyPair::send(std::string_view bytes) const {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = socket_ ? ::send(caller_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                        : write(caller_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("pty write");
    done += static_cast<size_t>(n);
  }
}

std::string PtyPair::receive(int millis, size_t limit) const {
  std::string got;
  char buf[4096];
  while (got.size() < limit) {
    pollfd p{caller_, POLLIN, 0};
    if (poll(&p, 1, millis) <= 0 || !(p.revents & POLLIN)) break;
    ssize_t n = read(caller_, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

std::string PtyPair::receiveExactly(size_t bytes, int millis) const {
  std::string got;
  char buf[4096];
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (got.size() < bytes) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    pollfd p{caller_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0 || !(p.revents & POLLIN)) break;
    ssize_t n = read(caller_, buf, std::min(sizeof buf, bytes - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

void PtyPair::takeCallerSocket(int fd) {
  stopCollecting();
  if (caller_ >= 0) close(caller_);
  if (lineKeep_ >= 0) close(lineKeep_);
  lineKeep_ = -1;
  caller_ = fd;
  socket_ = true;
}

void PtyPair::hangUp() {
  stopCollecting();
  if (caller_ >= 0) close(caller_);
  caller_ = -1;
  if (lineKeep_ >= 0) close(lineKeep_);
  lineKeep_ = -1;
}

}  // namespace vk::testing
