// A door with its modem line open on a pseudo-terminal, in this process: the test is the
// caller on the other side and reads exactly what the door sent.
#pragma once

#include <cstdint>

#include "support/local_door.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace vk::testing {

struct ModemLine {
  TempDir dir;
  PtyPair pty;
  /// Opens the line at `speed` through the door's own link start-up, with colour on and the
  /// status line's row kept, as the start-up leaves the record.
  explicit ModemLine(int32_t speed = 38400);
  ~ModemLine();
};

}  // namespace vk::testing
