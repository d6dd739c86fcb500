#include "support/modem_line.h"

#include "link/link.h"

namespace vk::testing {

ModemLine::ModemLine(int32_t speed) {
  pty.linkAs("COM2");
  setUpSerialCaller(speed);
  link::startLink();
}

ModemLine::~ModemLine() { tearDownDoor(); }

}  // namespace vk::testing
