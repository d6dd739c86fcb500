// A small program over the console, for tests that watch it on a pseudo-terminal: it draws a
// few known cells and a status row, writes every key it is handed to keys.txt (as hex bytes, a
// line per key), and ends through the door's exit on "q" or a stop signal.
#include <cstdio>
#include <string>

#include "link/link.h"
#include "platform/console/console.h"
#include "platform/stop.h"
#include "platform/wait/wait.h"

using namespace vk::platform;

int main() {
  installStopSignals();
  setStopHandler(&vk::link::exitDoor);
  startConsole();

  setTextRegion(1, 25);
  setColour(14, 1);
  setCursor(25, 1);
  std::string status = "Mr. SysOp \xB3 (LOCAL) \xB3 60 Min. \xB3 ";
  status += std::string(80 - status.size() - 20, ' ') + "VORTEX KEEP ARENA!!!";
  writeText(status);
  setTextRegion(1, 24);
  setColour(7, 0);
  setCursor(1, 1);
  setColour(13, 0);
  writeText("\x02");
  setColour(28, 0);
  writeText("NOT");
  writeConsoleDevice("\x1b[0;32;40m\x1b[12;32H\xCE");
  writeConsoleDevice("\x1b[0;1;31;40m\x1b[12;33H\xB0\xB1\xB2\xDB");
  setColour(7, 0);
  setCursor(3, 1);

  for (;;) {
    std::string key = pollLocalKey();
    if (key.empty()) {
      waitForInput(1000);
      continue;
    }
    if (FILE* f = std::fopen("keys.txt", "a")) {
      for (size_t i = 0; i < key.size(); ++i) {
        std::fprintf(f, "%s%02X", i ? " " : "", static_cast<unsigned char>(key[i]));
      }
      std::fputc('\n', f);
      std::fclose(f);
    }
    writeText(key);
    if (key == "q") break;
  }
  vk::link::exitDoor();
}
