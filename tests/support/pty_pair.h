// A pseudo-terminal pair standing in for a modem line: the door opens the line side (through a
// COMn link, or as its standard input and output), the test plays the caller on the other side.
// Or, once the caller's end is a socket (takeCallerSocket), the far end of a socket line.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace vk::testing {

class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  /// The caller's side.
  int callerFd() const { return caller_; }
  /// The path of the line side, which the door opens.
  const std::string& linePath() const { return linePath_; }
  /// A descriptor of the line side held by the test, to read the line's settings.
  int lineSideFd() const { return lineKeep_; }
  /// Makes `name` in the current directory a link to the line side.
  void linkAs(const std::string& name) const;

  /// Sends bytes as the caller.
  void send(std::string_view bytes) const;
  /// The same, and waits until all of them are there to read on the line side (a pseudo-terminal
  /// line that nobody has read from since).
  void sendAndWait(std::string_view bytes) const;
  /// Waits until the line is full: what the door sent to a caller who reads nothing stays as it
  /// is, and the door waits on the line. False when it never is within `millis`.
  bool fullUp(int millis = 3000) const;
  /// Whatever arrives within `millis` of quiet after the last byte, up to `limit` bytes.
  std::string receive(int millis = 200, size_t limit = 1 << 20) const;
  /// Reads until `bytes` have arrived in all or `millis` pass.
  std::string receiveExactly(size_t bytes, int millis = 2000) const;
  /// Hangs up: closes the caller's side.
  void hangUp();
  /// From now on the caller's side is the socket `fd` (the pseudo-terminal is let go).
  void takeCallerSocket(int fd);

  /// Reads everything that arrives on a thread of its own from now on, so that a door in this
  /// process never waits for its caller to read.
  void startCollecting();
  /// What the collecting thread has read so far.
  std::string collected();
  /// What it has read once `done` holds for it (or `millis` have passed).
  std::string collectedWhen(const std::function<bool(const std::string&)>& done, int millis = 3000);

 private:
  void stopCollecting();
  std::thread collector_;
  std::atomic<bool> collecting_{false};
  std::mutex mutex_;
  std::string collected_;
  int caller_ = -1;
  bool socket_ = false;
  int lineKeep_ = -1;  // holds the line side open until the door has it
  std::string linePath_;
};

}  // namespace vk::testing
