// The local ANSI interpreter on arbitrary text: the cursor never leaves the screen and the
// status line's row is never written; and the text shown in pieces, cut where the first bytes
// say (inside a sequence too), leaves exactly the screen the whole text leaves.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "caller/door_info_testing.h"
#include "platform/console/console_testing.h"
#include "screen/ansi_render_testing.h"

namespace {

void freshScreen() {
  using namespace vk;
  caller::resetDoorInfo();
  platform::resetConsole();
  screen::resetAnsiScreenState();
  caller::doorInfo.statusLineOn = kTrue;
  platform::setCursor(25, 1);
  platform::writeText(std::string(80, '#'));
  platform::setTextRegion(1, 24);
  platform::setCursor(1, 1);
}

struct Shown {
  std::vector<vk::platform::Cell> cells;
  int row, column, fg, bg;
  bool operator==(const Shown&) const = default;
};

Shown shown() {
  Shown s;
  for (int r = 1; r <= vk::platform::kRows; ++r) {
    for (int c = 1; c <= vk::platform::kColumns; ++c) s.cells.push_back(vk::platform::screen().cell(r, c));
  }
  s.row = vk::platform::cursorRow();
  s.column = vk::platform::cursorColumn();
  s.fg = vk::platform::screen().foreground();
  s.bg = vk::platform::screen().background();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vk;
  if (size < 2) return 0;
  size_t cutA = data[0], cutB = data[1];
  std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  freshScreen();
  // Two calls: the state carries over from one to the next, as between screen files.
  screen::renderAnsiLocally(text.substr(0, text.size() / 2));
  screen::renderAnsiLocally(text.substr(text.size() / 2));
  if (platform::screen().rowText(25) != std::string(80, '#')) __builtin_trap();
  if (platform::cursorRow() < 1 || platform::cursorRow() > 24) __builtin_trap();
  if (platform::cursorColumn() < 1 || platform::cursorColumn() > 81) __builtin_trap();

  // Whole, then in three pieces.
  freshScreen();
  screen::renderAnsiLocally(text);
  Shown whole = shown();
  freshScreen();
  size_t a = std::min(cutA, text.size()), b = std::min(a + cutB, text.size());
  screen::renderAnsiPiece(std::string_view(text).substr(0, a), false);
  screen::renderAnsiPiece(std::string_view(text).substr(a, b - a), false);
  screen::renderAnsiPiece(std::string_view(text).substr(b), true);
  // Only a sequence held over 1 KiB may differ, which these inputs' pieces never hold.
  if (text.size() < 1024 && !(shown() == whole)) __builtin_trap();
  return 0;
}
