#include "support/local_door.h"

#include "caller/door_info.h"
#include "caller/door_info_testing.h"
#include "caller/drop_file_kinds.h"
#include "game/startup.h"
#include "link/keys_testing.h"
#include "link/link.h"
#include "platform/console/console_testing.h"
#include "platform/line/line.h"
#include "platform/line/line_testing.h"
#include "platform/program.h"

namespace vk::testing {

using caller::doorInfo;

void setUpLocalDoor() {
  caller::resetDoorInfo();
  platform::resetConsole();
  platform::setCommandLine("");
  doorInfo.statusForeground = 14;
  doorInfo.statusBackground = 1;
  game::takeDropFile(caller::DropFileChoice{});
  game::deriveSettings();
  link::startLink();
}

void setUpSerialCaller(int32_t speed) {
  caller::resetDoorInfo();
  platform::resetConsole();
  platform::resetDriverCounts();
  platform::setCommandLine("");
  caller::DropFileContents says;
  says.connectSpeed = speed;
  says.portSpeed = speed;
  says.ansiCapable = kTrue;
  says.userName = "Vera Castellan";
  caller::fillDoorInfo(says, caller::linkStartFor(caller::DropFileKind::doorSys, says));
  game::deriveSettings();
}

void tearDownDoor() {
  platform::closePort();
  link::forgetTakenBytes();
  caller::resetDoorInfo();
  platform::resetConsole();
  platform::setCommandLine("");
}

}  // namespace vk::testing
