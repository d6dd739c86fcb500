// The program's command line and its end.
#pragma once

#include <string>
#include <string_view>

namespace vk::platform {

/// The arguments the door was started with, joined by single blanks.
void setCommandLine(std::string_view text);
const std::string& commandLine();

/// Ends the program with exit status 0. Called only by the door's exit routine.
[[noreturn]] void endProgram();

}  // namespace vk::platform
