// The door's entry: the arguments go to the start-up, which ends the program itself.
#include "game/startup.h"

int main(int argc, char** argv) { vk::game::runDoor({argv + 1, argv + argc}); }
