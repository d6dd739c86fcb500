// The colour-code writer on arbitrary text, both paths, colour on and off: no colour code ever
// reaches the screen as a character.
#include <cstddef>
#include <cstdint>
#include <string>

#include "caller/door_info.h"
#include "platform/console.h"
#include "screen/colour_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vk;
  if (size == 0) return 0;
  caller::resetDoorInfo();
  platform::resetConsole();
  caller::doorInfo.localMode = kTrue;
  caller::doorInfo.ansiEnabled = data[0] & 1 ? kTrue : kFalse;
  caller::doorInfo.directScreen = data[0] & 2 ? kTrue : kFalse;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  screen::writeColoured(text);
  for (int r = 1; r <= platform::kRows; ++r) {
    for (int c = 1; c <= platform::kColumns; ++c) {
      if (platform::screen().cell(r, c).ch == 3) __builtin_trap();
    }
  }
  return 0;
}
