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

// The door as telnet's far end, after its WILL ECHO and WILL SUPPRESS-GO-AHEAD: each request
// gets its one answer, an answer to the door's own requests none, a refusal comes once an
// option, and the game gets none of it. Cut at every point, the answers are the same.
TEST(Telnet, TheDoorAnswersTheCallersNegotiation) {
  const std::string iac = "\xFF", will = "\xFB", wont = "\xFC", doo = "\xFD", dont = "\xFE";
  const std::string binary = "\x00"s, echo = "\x01", sga = "\x03", tm = "\x06", naws = "\x1F";
  struct Case {
    const char* name;
    std::string in, answers;
  } cases[] = {
      {"DO ECHO, DO SGA: answers to the door's own", iac + doo + echo + iac + doo + sga, ""},
      {"WILL and DO BINARY: agreed both ways", iac + will + binary + iac + doo + binary,
       iac + doo + binary + iac + will + binary},
      {"WILL SGA: agreed", iac + will + sga, iac + doo + sga},
      {"DO TIMING-MARK, twice: refused once", iac + doo + tm + iac + doo + tm, iac + wont + tm},
      {"WILL NAWS, twice: refused once", iac + will + naws + iac + will + naws, iac + dont + naws},
      {"WILL ECHO from the caller: refused", iac + will + echo, iac + dont + echo},
      {"an agreed option asked again: no answer", iac + will + binary + iac + will + binary, iac + doo + binary},
      {"DONT ECHO: the door's offer refused, no answer", iac + dont + echo, ""},
      {"DONT ECHO, then DO ECHO: agreed anew", iac + dont + echo + iac + doo + echo, iac + will + echo},
      {"WONT BINARY after it was on: confirmed once", iac + will + binary + iac + wont + binary + iac + wont + binary,
       iac + doo + binary + iac + dont + binary},
      {"IAC IAC and keys between: no answer", "a" + iac + iac + "b", ""},
  };
  for (const auto& c : cases) {
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      TelnetInput t;
      t.answerNegotiation();
      std::string game;
      t.take(std::string_view(c.in).substr(0, cut), game);
      t.take(std::string_view(c.in).substr(cut), game);
      EXPECT_EQ(t.takeAnswers(), c.answers) << c.name << " cut at " << cut;
      EXPECT_EQ(game.find_first_of("\xFB\xFC\xFD\xFE"), std::string::npos) << c.name;
    }
  }
  // Where the BBS negotiated, the door answers nothing.
  TelnetInput quiet;
  std::string game;
  quiet.take(iac + will + binary + iac + doo + tm, game);
  EXPECT_EQ(quiet.takeAnswers(), "");
}

TEST(Telnet, OnlyTheByte255IsDoubledOnTheWayOut) {
  std::string out;
  for (int b = 0; b < 256; ++b) appendTelnetByte(static_cast<uint8_t>(b), out);
  ASSERT_EQ(out.size(), 257u);
  EXPECT_EQ(out.substr(254), "\xFE\xFF\xFF");
}

}  // namespace
}  // namespace vk::platform
