#include "common/cp437.h"

#include <gtest/gtest.h>

namespace vk::common {
namespace {

TEST(Cp437, GlyphsAndTheWayBack) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0, U' '},      {1, U'\u263A'}, {2, U'\u263B'}, {7, U'\u2022'}, {27, U'\u2190'},
      {'A', U'A'},    {127, U'\u2302'}, {128, U'\u00C7'}, {176, U'\u2591'}, {179, U'\u2502'},
      {206, U'\u256C'}, {219, U'\u2588'}, {225, U'\u00DF'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<uint8_t>(b))), b) << b;
  }
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), -1);  // the euro sign has no place in code page 437
  EXPECT_EQ(utf8(U'\u2588'), "\xE2\x96\x88");
  EXPECT_EQ(utf8(U'\u00E9'), "\xC3\xA9");
  EXPECT_EQ(utf8(U'A'), "A");
}

}  // namespace
}  // namespace vk::common
