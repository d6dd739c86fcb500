#include "platform/program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/cp437.h"

namespace vk::platform {

namespace {

std::string& storedCommandLine() {
  static std::string text;
  return text;
}

std::string& lastWord() {
  static std::string line;
  return line;
}

std::vector<void (*)()>& restores() {
  static std::vector<void (*)()> list;
  return list;
}

}  // namespace

void setCommandLine(std::string_view text) { storedCommandLine() = std::string(text); }

const std::string& commandLine() { return storedCommandLine(); }

void atProgramEnd(void (*restore)()) {
  auto& list = restores();
  if (std::find(list.begin(), list.end(), restore) == list.end()) list.push_back(restore);
}

void sayAtEnd(std::string line) { lastWord() = common::visibleText(line); }

void endProgram() {
  // A second way in (an exit handler that ends the door again) must not run the restores twice.
  static bool ending = false;
  if (ending) std::_Exit(0);
  ending = true;
  auto& list = restores();
  while (!list.empty()) {
    auto restore = list.back();
    list.pop_back();
    restore();
  }
  std::fflush(nullptr);
  if (!lastWord().empty()) std::fprintf(stderr, "%s\n", lastWord().c_str());
  std::exit(0);
}

}  // namespace vk::platform
