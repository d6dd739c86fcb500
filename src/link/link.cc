#include "link/link.h"

#include "platform/dos_file.h"
#include "platform/program.h"

namespace vk::link {

void exitDoor() {
  // Each step is shielded from the others: a failure while ending must still end the door, with
  // status 0, and must not run the steps again.
  static bool ending = false;
  if (!ending) {
    ending = true;
    try {
      platform::closeAllFiles();
    } catch (...) {
    }
  }
  platform::endProgram();
}

}  // namespace vk::link
