#include "link/debug_log.h"

#include "caller/door_info.h"
#include "common/failure.h"
#include "link/link.h"
#include "platform/console/console.h"
#include "platform/file.h"
#include "platform/line/line.h"
#include "platform/program.h"

namespace vk::link {

using caller::doorInfo;

std::string debugLogLine() {
  return doorInfo.errorMessage + doorInfo.doorTitle + " Date >" + platform::dateText() + " " +
         platform::timeText();
}

void tellSysop(const std::string& reason, bool here) {
  if (platform::standardErrorIsOnLine(doorInfo.line)) return;
  std::string dir = here ? platform::currentDirectory() : std::string();
  std::string line = "vkarena: " + reason;
  if (!dir.empty()) {
    bool notFound = line.size() >= 10 && line.compare(line.size() - 10, 10, " not found") == 0;
    line += notFound ? " in " + dir : " (in " + dir + ")";
  }
  platform::sayAtEnd(line);
}

void noteInDebugLog(const std::string& message, const std::string& directory) {
  std::string line = message + "  " + doorInfo.doorTitle + " Date >" + platform::dateText() + " " +
                     platform::timeText() + "\r\n";
  try {
    platform::appendToFile(platform::pathInDirectory(directory, "DEBUG.MUL"), line);
  } catch (const Failure&) {
    // The line is lost; what the door goes on with does not depend on it.
  }
}

void writeDebugLog() {
  std::string line = debugLogLine() + "\r\n";
  platform::closeAllFiles();
  platform::appendToFile("DEBUG.MUL", line);
  exitDoor();
}

}  // namespace vk::link
