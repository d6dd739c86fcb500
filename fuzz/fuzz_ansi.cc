// The local ANSI interpreter on arbitrary text: the cursor never leaves the screen and the
// status line's row is never written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "caller/door_info.h"
#include "platform/console.h"
#include "screen/ansi_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vk;
  caller::resetDoorInfo();
  platform::resetConsole();
  caller::doorInfo.statusLineOn = kTrue;
  platform::setCursor(25, 1);
  platform::writeText(std::string(80, '#'));
  platform::setTextRegion(1, 24);
  platform::setCursor(1, 1);
  // Two calls: the state carries over from one to the next, as between screen files.
  std::string text(reinterpret_cast<const char*>(data), size);
  screen::renderAnsiLocally(text.substr(0, size / 2));
  screen::renderAnsiLocally(text.substr(size / 2));
  if (platform::screen().rowText(25) != std::string(80, '#')) __builtin_trap();
  if (platform::cursorRow() < 1 || platform::cursorRow() > 24) __builtin_trap();
  if (platform::cursorColumn() < 1 || platform::cursorColumn() > 81) __builtin_trap();
  return 0;
}
