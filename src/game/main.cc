// The door's entry: the arguments go to the start-up, which ends the program itself.
#include "game/startup.h"
#include "platform/line/line.h"
#include "platform/stop.h"

// The handles the BBS handed down are noted before the door opens any of its own, and the stop
// signals taken before anything else of the door runs: a BBS that ends a door just after
// starting it gets the orderly end, with status 0, too.
[[gnu::constructor(101)]] static void takeStopSignals() {
  vk::platform::noteHandedDownHandles();
  vk::platform::installStopSignals();
}

int main(int argc, char** argv) { vk::game::runDoor({argv + 1, argv + argc}); }
