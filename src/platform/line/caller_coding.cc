#include "platform/line/caller_coding.h"

namespace vk::platform {

void takeCallerBytes(std::string_view got, bool telnet, bool utf8, TelnetInput& telnetIn,
                     common::Utf8ToCp437& utf8In, std::string& keys) {
  if (telnet && utf8) {
    std::string data;
    telnetIn.take(got, data);
    utf8In.take(data, keys);
  } else if (telnet) {
    telnetIn.take(got, keys);
  } else if (utf8) {
    utf8In.take(got, keys);
  } else {
    keys.append(got);
  }
}

void putCallerByte(uint8_t byte, bool telnet, bool utf8, std::string& out) {
  if (utf8) {
    // UTF-8 never holds the byte 255, so telnet has nothing to double in it.
    common::appendCp437AsUtf8(byte, out);
  } else if (telnet) {
    appendTelnetByte(byte, out);
  } else {
    out += static_cast<char>(byte);
  }
}

}  // namespace vk::platform
