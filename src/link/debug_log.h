// The debug log: one line in DEBUG.MUL for each fatal condition the door detects itself.
#pragma once

#include <string>

namespace vk::link {

/// The line as it is written, without its line end: the error message, the door title,
/// " Date >", the date (MM-DD-YYYY), a blank and the time (HH:MM:SS).
std::string debugLogLine();

/// Leaves `reason` for the sysop to read once the door has ended, as one line on standard error
/// ("vkarena: DOOR.SYS not found in /srv/bbs/node1"), below the last screen where there is a
/// terminal, in the BBS's log of the door where there is none; never on the caller's line.
/// With `here` false the reason names its place itself, and the directory is left out.
void tellSysop(const std::string& reason, bool here = true);

/// Appends `message` to "DEBUG.MUL" (in `directory`; empty: the current one) as a line of the
/// log's layout (the message, the door title, the date and time) and goes on: for what the door
/// found and worked round. A log that cannot be written loses the line.
void noteInDebugLog(const std::string& message, const std::string& directory = "");

/// Closes every file, appends debugLogLine() with CR LF to "DEBUG.MUL" (creating it when
/// missing) and ends the door. A log that cannot be written raises Failure, which the start-up's
/// trap turns into the same end.
[[noreturn]] void writeDebugLog();

}  // namespace vk::link
