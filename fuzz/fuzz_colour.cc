// The colour-code writer on arbitrary text, both paths, colour on and off, as for a caller on a
// line: the caller gets the text with each colour code (byte 3 and its selector) turned into its
// colour string (or into nothing, colour off), a lone 3 at the very end dropped; no colour code
// ever reaches the local screen as a character, and by the screen path the local screen holds
// the text without its codes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "caller/door_info_testing.h"
#include "platform/console/console_testing.h"
#include "platform/line/line_testing.h"
#include "screen/colour_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vk;
  if (size == 0) return 0;
  caller::resetDoorInfo();
  platform::resetConsole();
  caller::doorInfo.localMode = kFalse;  // a caller on the line, which no port stands behind here
  caller::doorInfo.ansiEnabled = data[0] & 1 ? kTrue : kFalse;
  caller::doorInfo.directScreen = data[0] & 2 ? kTrue : kFalse;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string sent;
  platform::captureSendsWithoutPort(&sent);
  screen::writeColoured(text);
  platform::captureSendsWithoutPort(nullptr);

  std::string expected, plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x03') {
      expected += text[i];
      plain += text[i];
      continue;
    }
    if (i + 1 == text.size()) break;
    screen::ColourPair pair = screen::colourPairFor(screen::selectorValue(text[++i]));
    expected += screen::colourString(pair.foreground, pair.background);
  }
  if (sent != expected) __builtin_trap();

  for (int r = 1; r <= platform::kRows; ++r) {
    for (int c = 1; c <= platform::kColumns; ++c) {
      if (platform::screen().cell(r, c).ch == 3) __builtin_trap();
    }
  }
  if (caller::doorInfo.directScreen && plain.size() < 1999) {
    for (size_t i = 0; i < plain.size(); ++i) {
      int r = static_cast<int>(i / 80) + 1, c = static_cast<int>(i % 80) + 1;
      auto ch = static_cast<uint8_t>(plain[i]);
      if (platform::screen().cell(r, c).ch != (ch == 0 ? ' ' : ch)) __builtin_trap();  // 0: blank
    }
  }
  return 0;
}
