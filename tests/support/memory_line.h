// A door with its modem line in memory, in this process, on every system: the test is the caller
// and reads exactly what the door sent, and types what the door reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line/line_testing.h"
#include "support/temp_dir.h"

namespace vk::testing {

struct LineInMemory {
  TempDir dir;
  platform::MemoryLine memory;
  /// Opens the line as the door's link start-up leaves a serial line at `speed`: colour on, the
  /// status line's row kept, the carrier watched.
  explicit LineInMemory(int32_t speed = 38400);
  ~LineInMemory();
  LineInMemory(const LineInMemory&) = delete;
  LineInMemory& operator=(const LineInMemory&) = delete;

  /// Keys from the caller, for the door to read.
  void send(std::string_view keys) { memory.keys.append(keys); }
  /// What the door has sent and the test has not taken yet (what waits to go out goes first).
  std::string take();
  /// Everything the door has sent so far.
  const std::string& sent();
  /// The caller hangs up.
  void hangUp() { memory.gone = true; }

 private:
  size_t taken_ = 0;
};

}  // namespace vk::testing
