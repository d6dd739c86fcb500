// The program's command line and its end.
#pragma once

#include <string>
#include <string_view>

namespace vk::platform {

/// The arguments the door was started with, joined by single blanks.
void setCommandLine(std::string_view text);
const std::string& commandLine();

/// Joins the program's arguments (without the program's own name) by single blanks.
std::string joinArguments(int argc, const char* const* argv);

/// Ends the program with exit status 0. Called only by the door's exit routine.
[[noreturn]] void endProgram();

}  // namespace vk::platform
