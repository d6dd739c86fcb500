#include "link/keys.h"

#include "caller/door_info.h"
#include "link/modem.h"
#include "platform/console.h"
#include "platform/serial_port.h"
#include "platform/wait.h"

namespace vk::link {

using caller::doorInfo;

namespace {
KeySource source = KeySource::none;
}  // namespace

std::string readKey() {
  std::string key = platform::pollLocalKey();
  source = key.empty() ? KeySource::none : KeySource::local;
  if (isTrue(doorInfo.localMode) || !key.empty()) return key;
  key = readModemKey();
  if (!key.empty()) source = KeySource::modem;
  return key;
}

std::string readModemKey() {
  checkCarrier();
  if (platform::byteWaiting() == 0) return {};
  return std::string(1, static_cast<char>(platform::readByte()));
}

KeySource lastKeySource() { return source; }

std::string waitForKey() {
  for (;;) {
    std::string key = readKey();
    if (!key.empty()) return key;
    platform::waitForInput();
  }
}

}  // namespace vk::link
