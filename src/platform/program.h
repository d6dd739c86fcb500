// The program's command line and its end.
#pragma once

#include <string>
#include <string_view>

namespace vk::platform {

/// The arguments the door was started with, joined by single blanks.
void setCommandLine(std::string_view text);
const std::string& commandLine();

/// Registers `restore` to run when the program ends: whoever takes something of the system's
/// for the visit (the sysop's terminal, the caller's line) registers how to put it back, so that
/// every way out puts it back. The last one registered runs first; registering one again
/// changes nothing.
void atProgramEnd(void (*restore)());

/// A line for standard error once everything is put back at the end (the last one said counts):
/// what the sysop must read after the door has ended, below its last screen.
void sayAtEnd(std::string line);

/// Runs the registered restores, each once, writes the line said for the end, and ends the
/// program with exit status 0. The door's
/// exit routine ends this way, and so does a stop request served without one.
[[noreturn]] void endProgram();

}  // namespace vk::platform
