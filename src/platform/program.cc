#include "platform/program.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console/console.h"

namespace vk::platform {

namespace {
std::string& storedCommandLine() {
  static std::string text;
  return text;
}
}  // namespace

void setCommandLine(std::string_view text) { storedCommandLine() = std::string(text); }

const std::string& commandLine() { return storedCommandLine(); }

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
