// The door's modem line without the game, for tests that watch it as separate processes: the
// sysop's screen on one pseudo-terminal, the caller on another linked as COM2. The first
// argument names what it does once the line is open:
//   longtext   sends 20000 numbered lines of text, then waits for a key
//   pause      shows the pause prompt, then writes "after"
//   idle       waits at the pause prompt (for the benchmarks)
// The second argument, when given, is the speed (default 38400).
#include <cstdlib>
#include <string>

#include "caller/door_info.h"
#include "caller/drop_file_kinds.h"
#include "game/startup.h"
#include "link/keys.h"
#include "link/link.h"
#include "screen/pause.h"
#include "platform/console/console.h"
#include "platform/program.h"
#include "platform/stop.h"
#include "screen/colour_output.h"

using namespace vk;

int main(int argc, char** argv) {
  std::string scenario = argc > 1 ? argv[1] : "pause";
  int32_t speed = argc > 2 ? std::atoi(argv[2]) : 38400;
  platform::installStopSignals();
  platform::setStopHandler(&link::stopDoor);
  platform::startConsole();
  auto& d = caller::doorInfo;
  d.statusForeground = 14;
  d.statusBackground = 1;
  game::runUnderErrorTrap([&] {
    caller::DropFileContents says;
    says.connectSpeed = speed;
    says.portSpeed = speed;
    says.ansiCapable = kTrue;
    caller::fillDoorInfo(says, caller::linkStartFor(caller::DropFileKind::doorSys, says));
    game::deriveSettings();
    link::startLink();
    if (scenario == "longtext") {
      for (int i = 0; i < 20000; ++i) {
        screen::writeColoured("\x03" "2line " + std::to_string(i) + " of the long text");
        screen::newLine();
      }
      link::waitForKey();
    } else {
      screen::pausePrompt();
      screen::writeColoured("after");
    }
  });
}
