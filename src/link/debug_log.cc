#include "link/debug_log.h"

#include "caller/door_info.h"
#include "link/link.h"
#include "platform/console/console.h"
#include "platform/file.h"

namespace vk::link {

using caller::doorInfo;

std::string debugLogLine() {
  return doorInfo.errorMessage + doorInfo.doorTitle + " Date >" + platform::dateText() + " " +
         platform::timeText();
}

void writeDebugLog() {
  std::string line = debugLogLine() + "\r\n";
  platform::closeAllFiles();
  platform::File log = platform::File::open("DEBUG.MUL", platform::OpenMode::append);
  log.write(line);
  log.close();
  exitDoor();
}

}  // namespace vk::link
