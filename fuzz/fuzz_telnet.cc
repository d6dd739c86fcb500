// The caller's side of a telnet connection on arbitrary bytes, against a reading of the same
// bytes written here from scratch over the whole of them at once: commands out (IAC and an
// option after WILL, WONT, DO, DONT; IAC SB up to IAC SE, IAC IAC among its parameters; IAC and
// one byte otherwise), IAC IAC the byte 255, and an LF or NUL right after a CR on the wire
// dropped (a command between them ends the pair). Fed whole, in pieces cut where the first
// bytes say, and a byte at a time, TelnetInput gives those bytes every way. And the way out and
// back: bytes sent with appendTelnetByte read back as they were, bar the LF or NUL after a CR.
// Where the door answers the negotiation, the game's bytes are the same and the answers sound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line/telnet.h"
#include "cut_input.h"

namespace {

constexpr uint8_t kIac = 255, kSe = 240, kSb = 250, kWill = 251, kDont = 254;

// What of `in` reaches the game, read over all of it at once.
std::string independently(std::string_view in) {
  auto at = [&](size_t i) { return static_cast<uint8_t>(in[i]); };
  std::string out;
  bool afterCr = false;  // the byte before was a CR of the data
  size_t i = 0, n = in.size();
  while (i < n) {
    if (at(i) != kIac) {
      bool paired = afterCr && (at(i) == '\n' || at(i) == 0);
      if (!paired) out += in[i];
      afterCr = !paired && at(i) == '\r';
      ++i;
      continue;
    }
    afterCr = false;
    if (i + 1 >= n) break;  // a command cut off by the end
    uint8_t command = at(i + 1);
    if (command == kIac) {
      out += '\xFF';
      i += 2;
    } else if (command >= kWill && command <= kDont) {
      i += 3;  // the option byte too (past the end when it is missing)
    } else if (command == kSb) {
      size_t j = i + 2;
      while (j < n && !(at(j) == kIac && j + 1 < n && at(j + 1) == kSe)) j += at(j) == kIac ? 2 : 1;
      i = j + 2;
    } else {
      i += 2;
    }
  }
  return out;
}

// Every byte of `bytes` out on the line and read back by the caller's side.
std::string sentAndReadBack(std::string_view bytes) {
  std::string wire, back;
  for (char c : bytes) vk::platform::appendTelnetByte(static_cast<uint8_t>(c), wire);
  vk::platform::TelnetInput in;
  in.take(wire, back);
  return back;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzref::CutInput in;
  if (!fuzzref::cutInput(data, size, in)) return 0;
  std::string_view bytes = in.bytes;
  const std::string expected = independently(bytes);

  std::string whole;
  vk::platform::TelnetInput t;
  t.take(bytes, whole);
  if (whole != expected) __builtin_trap();

  // Pieces as long as the lengths say (0 included), the last one the rest.
  std::string pieces;
  vk::platform::TelnetInput p;
  in.inPieces([&](std::string_view piece, size_t upTo) {
    std::string got;
    p.take(piece, got);
    pieces += got;
    // What has come out so far is what the bytes so far give.
    if (pieces != independently(bytes.substr(0, upTo))) __builtin_trap();
  });
  if (pieces != expected) __builtin_trap();

  std::string bytewise;
  vk::platform::TelnetInput b;
  for (char c : bytes) b.take(std::string_view(&c, 1), bytewise);
  if (bytewise != expected) __builtin_trap();

  // Answering the negotiation changes nothing of what reaches the game; the answers are the
  // same however the bytes come, each one IAC, a verb and an option, at most one for each
  // WILL, WONT, DO or DONT that came.
  std::string answeredWhole, answeredBytewise;
  vk::platform::TelnetInput aw, ab;
  aw.answerNegotiation();
  ab.answerNegotiation();
  aw.take(bytes, answeredWhole);
  for (char c : bytes) ab.take(std::string_view(&c, 1), answeredBytewise);
  if (answeredWhole != expected || answeredBytewise != expected) __builtin_trap();
  std::string answers = aw.takeAnswers();
  if (answers != ab.takeAnswers() || answers.size() % 3 != 0) __builtin_trap();
  size_t verbs = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    verbs += static_cast<uint8_t>(bytes[i]) == kIac && static_cast<uint8_t>(bytes[i + 1]) >= kWill &&
             static_cast<uint8_t>(bytes[i + 1]) <= kDont;
  }
  if (answers.size() > 3 * verbs) __builtin_trap();
  for (size_t i = 0; i < answers.size(); i += 3) {
    auto verb = static_cast<uint8_t>(answers[i + 1]);
    if (static_cast<uint8_t>(answers[i]) != kIac || verb < kWill || verb > kDont) __builtin_trap();
  }

  // Out and back.
  std::string plain;
  bool afterCr = false;
  for (char c : bytes) {
    bool paired = afterCr && (c == '\n' || c == '\0');
    if (!paired) plain += c;
    afterCr = !paired && c == '\r';
  }
  if (sentAndReadBack(bytes) != plain) __builtin_trap();
  return 0;
}
