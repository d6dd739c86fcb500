#include "link/link.h"

#include "caller/door_info.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/program.h"
#include "platform/serial_port.h"

namespace vk::link {

void exitDoor() {
  // Each step is shielded from the others: a failure while ending must still end the door, with
  // status 0, and must not run the steps again.
  static bool ending = false;
  if (!ending) {
    ending = true;
    try {
      if (caller::doorInfo.portState == "OPEN") platform::closePort();
    } catch (...) {
    }
    try {
      platform::closeAllFiles();
    } catch (...) {
    }
    try {
      platform::hideCursor();
    } catch (...) {
    }
  }
  platform::endProgram();  // restores the sysop's terminal on the way
}

}  // namespace vk::link
