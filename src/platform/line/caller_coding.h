// The caller's bytes as every line driver codes them: telnet's commands kept out of what the
// caller sends and its escape doubled in what the door sends, where the line speaks telnet; UTF-8
// both ways for a caller whose terminal speaks it, code page 437 to the door.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/cp437.h"
#include "platform/line/telnet.h"

namespace vk::platform {

/// Appends to `keys` the door's bytes of what the caller sent (`got`, as read from the line).
/// Telnet's commands and a character's first bytes leave nothing yet: they are kept in `telnetIn`
/// and `utf8In` for the next read.
void takeCallerBytes(std::string_view got, bool telnet, bool utf8, TelnetInput& telnetIn,
                     common::Utf8ToCp437& utf8In, std::string& keys);

/// Appends the door's `byte` to `out` as it goes to the caller.
void putCallerByte(uint8_t byte, bool telnet, bool utf8, std::string& out);

}  // namespace vk::platform
