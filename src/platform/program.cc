#include "platform/program.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"

namespace vk::platform {

namespace {
std::string& storedCommandLine() {
  static std::string text;
  return text;
}
}  // namespace

void setCommandLine(std::string_view text) { storedCommandLine() = std::string(text); }

const std::string& commandLine() { return storedCommandLine(); }

std::string joinArguments(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  return joined;
}

void endProgram() {
  // A second way in (an exit handler that ends the door again) must not run the handlers twice.
  static bool ending = false;
  if (ending) std::_Exit(0);
  ending = true;
  restoreTerminal();
  std::fflush(nullptr);
  std::exit(0);
}

}  // namespace vk::platform
