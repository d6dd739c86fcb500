#include "platform/line/telnet.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace vk::platform {
namespace {

// What reaches the game of a caller's bytes, fed whole and cut at every point (a command split
// across two reads reads the same).
TEST(Telnet, CommandsNeverReachTheGame) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"plain keys", "8a6Q", "8a6Q"},
      {"IAC IAC is one 255", "a\xFF\xFF" "b", "a\xFF" "b"},
      {"negotiations", "\xFF\xFB\x01" "4\xFF\xFD\x03\xFF\xFC\x18\xFF\xFE\x1F" "2", "42"},
      {"a subnegotiation", "x\xFF\xFA\x18\x00VT100\xFF\xF0y"s, "xy"},
      {"255 inside a subnegotiation", "\xFF\xFA\x1F\xFF\xFF\x00\x50\xFF\xF0" "a"s, "a"},
      {"two-byte commands", "\xFF\xF1" "a\xFF\xF6\xFF\xF9" "b", "ab"},
      {"CR LF and CR NUL are one CR", "a\r\nb\r\x00" "c\rd"s, "a\rb\rc\rd"},
      {"CR CR LF", "\r\r\n", "\r\r"},
      {"CR then a command", "\r\xFF\xFB\x01\n", "\r\n"},
  };
  for (const auto& c : cases) {
    std::string whole;
    TelnetInput t;
    t.take(c.in, whole);
    EXPECT_EQ(whole, c.out) << c.name;
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      TelnetInput split;
      std::string got;
      split.take(std::string_view(c.in).substr(0, cut), got);
      split.take(std::string_view(c.in).substr(cut), got);
      EXPECT_EQ(got, c.out) << c.name << " cut at " << cut;
    }
  }
}

TEST(Telnet, OnlyTheByte255IsDoubledOnTheWayOut) {
  std::string out;
  for (int b = 0; b < 256; ++b) appendTelnetByte(static_cast<uint8_t>(b), out);
  ASSERT_EQ(out.size(), 257u);
  EXPECT_EQ(out.substr(254), "\xFE\xFF\xFF");
}

}  // namespace
}  // namespace vk::platform
