#include "platform/line/telnet.h"

namespace vk::platform {

namespace {
constexpr uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;
}  // namespace

void TelnetInput::take(std::string_view bytes, std::string& out) {
  for (char ch : bytes) {
    auto b = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::afterCr:
        state_ = State::data;
        if (b == '\n' || b == 0) continue;  // CR LF and CR NUL: the CR alone
        [[fallthrough]];
      case State::data:
        if (b == kIac) {
          state_ = State::command;
        } else {
          out += ch;
          if (b == '\r') state_ = State::afterCr;
        }
        continue;
      case State::command:
        if (b == kIac) {
          out += ch;  // IAC IAC: the byte 255 itself
          state_ = State::data;
        } else if (b >= kWill && b <= kDont) {
          state_ = State::option;
        } else if (b == kSb) {
          state_ = State::subnegotiation;
        } else {
          state_ = State::data;  // a command of two bytes (NOP, AYT, GA, ...)
        }
        continue;
      case State::option:
        state_ = State::data;
        continue;
      case State::subnegotiation:
        if (b == kIac) state_ = State::subnegotiationCommand;
        continue;
      case State::subnegotiationCommand:
        // IAC SE ends it; IAC IAC is a 255 among its parameters.
        state_ = b == kSe ? State::data : State::subnegotiation;
        continue;
    }
  }
}

}  // namespace vk::platform
