// Telnet on the caller's line: where the BBS has negotiated the connection already, the door only
// keeps telnet's commands out of the game and its one escape in the bytes it sends; where the
// door is telnet's far end itself, it answers the caller's negotiation too.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vk::platform {

/// The caller's side of a telnet connection, byte by byte across reads: commands (IAC WILL, WONT,
/// DO, DONT and their option, IAC SB ... IAC SE, the other two-byte commands) are taken out,
/// IAC IAC is one byte 255, and CR NUL and CR LF are one CR.
class TelnetInput {
 public:
  /// From now on the caller's WILL, WONT, DO and DONT are answered, as RFC 1143 has it, after the
  /// door's own kAskCharacterMode: the door agrees to ECHO and SUPPRESS-GO-AHEAD from its side
  /// and BINARY both ways (SUPPRESS-GO-AHEAD from the caller's too), refuses anything else once
  /// an option, and never answers an answer.
  void answerNegotiation();
  /// Appends to `out` what of `bytes` reaches the game.
  void take(std::string_view bytes, std::string& out);
  /// The door's answers to what was taken so far, for the line's output; taken once.
  std::string takeAnswers() { return std::exchange(answers_, {}); }

 private:
  enum class State : uint8_t { data, command, option, subnegotiation, subnegotiationCommand, afterCr };
  // One side of an option: off, on, or asked for and not answered yet.
  enum class Side : uint8_t { no, yes, wantYes };
  void negotiate(uint8_t verb, uint8_t option);
  State state_ = State::data;
  uint8_t verb_ = 0;
  bool answering_ = false;
  std::array<Side, 256> ours_{}, theirs_{};  // the door's side of each option, and the caller's
  std::bitset<256> refusedOurs_, refusedTheirs_;
  std::string answers_;
};

/// What the door says once at the start of a telnet connection: IAC WILL ECHO, IAC WILL
/// SUPPRESS-GO-AHEAD. A client in line mode (echoing keys itself, sending them only with Enter)
/// goes to character mode; one the BBS has put there already takes the repeat as no change. The
/// answers are commands like any other, taken out of the caller's bytes.
inline constexpr std::string_view kAskCharacterMode = "\xFF\xFB\x01\xFF\xFB\x03";

/// Appends `byte` as it goes out on a telnet connection: 255 doubled, every other byte as it is.
inline void appendTelnetByte(uint8_t byte, std::string& out) {
  out += static_cast<char>(byte);
  if (byte == 0xFF) out += static_cast<char>(byte);
}

}  // namespace vk::platform
