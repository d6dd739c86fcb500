// The sysop's self-check: what a visit would meet, looked at and reported, nothing changed.
#pragma once

#include "game/startup.h"

namespace vk::game {

/// Reads everything a visit would read, in the same directory and by the same rules, and writes
/// one line per item to standard output: the drop file and what it says, the line that would be
/// used and whether it can be opened, node.dat and the record (and whether it can be written
/// back), each screen and where it comes from, the debug log. Changes nothing: no empty drop
/// file deleted, no byte sent, no record or log written. The last line says whether a visit
/// would start. Returns once the report is written.
void runSelfCheck(const DoorOptions& options);

/// The report when the node's directory `dir` cannot be entered (`reason`): nothing else is
/// looked at, and the verdict says why a visit would not start.
void reportDirectoryNotEntered(const std::string& dir, const std::string& reason);

}  // namespace vk::game
