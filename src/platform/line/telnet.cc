#include "platform/line/telnet.h"

namespace vk::platform {

namespace {
constexpr uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251, kWont = 252, kDo = 253, kDont = 254;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
}  // namespace

void TelnetInput::answerNegotiation() {
  answering_ = true;
  ours_[kEcho] = ours_[kSuppressGoAhead] = Side::wantYes;  // kAskCharacterMode went out first
}

void TelnetInput::negotiate(uint8_t verb, uint8_t option) {
  auto answer = [&](uint8_t v) {
    answers_ += static_cast<char>(kIac);
    answers_ += static_cast<char>(v);
    answers_ += static_cast<char>(option);
  };
  bool weWill = option == kEcho || option == kSuppressGoAhead || option == kBinary;
  bool theyMay = option == kBinary || option == kSuppressGoAhead;
  bool aboutOurs = verb == kDo || verb == kDont;
  Side& side = aboutOurs ? ours_[option] : theirs_[option];
  bool agreed = aboutOurs ? weWill : theyMay;
  auto& refused = aboutOurs ? refusedOurs_ : refusedTheirs_;
  if (verb == kDo || verb == kWill) {
    if (side == Side::yes) return;
    if (side == Side::wantYes) {  // the answer to the door's own request
      side = Side::yes;
      return;
    }
    if (agreed) {
      side = Side::yes;
      answer(aboutOurs ? kWill : kDo);
    } else if (!refused[option]) {
      refused.set(option);
      answer(aboutOurs ? kWont : kDont);
    }
    return;
  }
  // DONT or WONT: what is on goes off, and is confirmed; a request of the door's refused is done.
  if (side == Side::yes) answer(aboutOurs ? kWont : kDont);
  side = Side::no;
}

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
          verb_ = b;
          state_ = State::option;
        } else if (b == kSb) {
          state_ = State::subnegotiation;
        } else {
          state_ = State::data;  // a command of two bytes (NOP, AYT, GA, ...)
        }
        continue;
      case State::option:
        state_ = State::data;
        if (answering_) negotiate(verb_, b);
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
