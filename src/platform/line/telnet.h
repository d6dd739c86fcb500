// Telnet on the caller's line: the BBS has negotiated the connection already, so the door only
// keeps telnet's commands out of the game and its one escape in the bytes it sends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vk::platform {

/// The caller's side of a telnet connection, byte by byte across reads: commands (IAC WILL, WONT,
/// DO, DONT and their option, IAC SB ... IAC SE, the other two-byte commands) are taken out,
/// IAC IAC is one byte 255, and CR NUL and CR LF are one CR.
class TelnetInput {
 public:
  /// Appends to `out` what of `bytes` reaches the game.
  void take(std::string_view bytes, std::string& out);

 private:
  enum class State : uint8_t { data, command, option, subnegotiation, subnegotiationCommand, afterCr };
  State state_ = State::data;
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
