// The debug log: one line in DEBUG.MUL for each fatal condition the door detects itself.
#pragma once

#include <string>

namespace vk::link {

/// The line as it is written, without its line end: the error message, the door title,
/// " Date >", the date (MM-DD-YYYY), a blank and the time (HH:MM:SS).
std::string debugLogLine();

/// Closes every file, appends debugLogLine() with CR LF to "DEBUG.MUL" (creating it when
/// missing) and ends the door. A log that cannot be written raises Failure, which the start-up's
/// trap turns into the same end.
[[noreturn]] void writeDebugLog();

}  // namespace vk::link
