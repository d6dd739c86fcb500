// The eight colours in the two orders the door meets them in: the PC's colour numbers (1 blue,
// 4 red, as the local screen and the colour codes count) and the digits of ANSI colour
// sequences (1 red, 4 blue, as in ESC [ 31 m and ESC [ 44 m).
#pragma once

namespace vk::common {

/// The ANSI colour digit of each PC colour 0 to 7. Red and blue, and cyan and brown, trade
/// places; black, green, magenta and white keep theirs. The mapping is its own inverse: the
/// same table gives the PC colour of each ANSI digit.
inline constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

/// The ANSI digit of PC colour `pc` (0 to 7).
constexpr int ansiColour(int pc) { return kPcToAnsi[pc]; }

/// The PC colour of ANSI digit `ansi` (0 to 7).
constexpr int pcColour(int ansi) { return kPcToAnsi[ansi]; }

static_assert([] {
  for (int c = 0; c < 8; ++c) {
    if (pcColour(ansiColour(c)) != c) return false;
  }
  return true;
}());

}  // namespace vk::common
