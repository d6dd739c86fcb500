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

// What a caller's UTF-8 terminal gets for each byte the door sends, and what the door makes of
// what it types.
TEST(Cp437, ToAndFromACallersUtf8) {
  struct Out {
    uint8_t byte;
    std::string sent;
  } outs[] = {
      {2, "\xE2\x98\xBB"},   // the caller's figure: a picture, not a control
      {0x1B, "\x1B"}, {'\b', "\b"}, {'\r', "\r"}, {'\n', "\n"}, {7, "\x07"},  // controls stay
      {9, "\xE2\x97\x8B"},  // every other byte below 32 is its picture
      {'A', "A"},        {'~', "~"},
      {127, "\xE2\x8C\x82"}, {0xB0, "\xE2\x96\x91"}, {0xDB, "\xE2\x96\x88"}, {0xFF, "\xC2\xA0"},
  };
  for (const auto& o : outs) {
    std::string got;
    appendCp437AsUtf8(o.byte, got);
    EXPECT_EQ(got, o.sent) << int(o.byte);
  }
  // Every byte there and back: what goes out reads back as the same byte, bar the controls.
  for (int b = 0; b < 256; ++b) {
    std::string sent, back;
    appendCp437AsUtf8(static_cast<uint8_t>(b), sent);
    Utf8ToCp437 reader;
    reader.take(sent, back);
    EXPECT_EQ(back, b == 0 ? std::string(" ") : std::string(1, static_cast<char>(b))) << b;
  }
  struct In {
    std::string typed;
    std::string keys;
  } ins[] = {
      {"4a", "4a"},
      {"\xC3\xA9", "\x82"},                 // é
      {"\xE2\x98\xBA", "\x01"},             // ☺ is byte 1's picture
      {"\xE2\x82\xAC", ""},                 // the euro sign: nothing code page 437 shows
      {"\x82" "a", "a"},                      // a stray continuation byte: dropped
      {"\xC3" "a", "a"},                      // a character cut short by another
      {"\xF0\x9F\x98\x80" "b", "b"},       // a character far outside code page 437
      {"\xFF\xFE" "c", "c"},                 // bytes that are never UTF-8
      {"\xE0\x81\x81" "d", "d"},             // a longer form of A: no A
      {"\xF0\x80\x81\x81" "e", "e"},        // the same in four bytes
      {"\xED\xA0\x80" "f", "f"},             // a surrogate half
      {"\xF4\x90\x80\x80" "g", "g"},        // above U+10FFFF
      {"\xE0\xA0\x80", ""},                  // U+0800, shortest form, nothing code page 437 shows
  };
  for (const auto& c : ins) {
    // Whole, and cut at every point into two reads: the same keys.
    for (size_t cut = 0; cut <= c.typed.size(); ++cut) {
      Utf8ToCp437 reader;
      std::string keys;
      reader.take(c.typed.substr(0, cut), keys);
      reader.take(c.typed.substr(cut), keys);
      EXPECT_EQ(keys, c.keys) << c.typed << " cut at " << cut;
    }
  }
}

// What reaches the sysop's terminal: UTF-8 as it is, every control as its picture, a byte that
// is no UTF-8 as code page 437 shows it.
TEST(VisibleText, NothingActsOnTheTerminal) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"plain /srv/bbs/node1", "plain /srv/bbs/node1"},
      {"/home/\xD0\x96\xD0\xB0", "/home/\xD0\x96\xD0\xB0"},     // a UTF-8 path: Жа
      {"\x1b[2J", "\xE2\x86\x90[2J"},                              // ESC: ←
      {"\x07\x08\x7f", "\xE2\x80\xA2\xE2\x97\x98\xE2\x8C\x82"},  // BEL, BS, DEL: • ◘ ⌂
      {"\x9b" "31m", "\xC2\xA2" "31m"},                             // a lone C1 CSI: ¢
      {"\xC2\x9B" "x", "\xE2\x94\xAC\xC2\xA2" "x"},             // CSI in UTF-8: ┬¢
      {std::string("a\0b", 3), "a b"},                              // a NUL: a blank, and on
      {"\x82t\x82", "\xC3\xA9t\xC3\xA9"},                        // code page 437: été
  };
  for (const auto& c : cases) EXPECT_EQ(visibleText(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace vk::common
