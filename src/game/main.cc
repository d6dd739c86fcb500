// The door's entry: the arguments go to the start-up, which ends the program itself.
#include "game/startup.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  if (vk::game::answerInformationOption({argv + 1, argv + argc})) return 0;
  vk::game::runDoor(vk::platform::joinArguments(argc, argv));
}
