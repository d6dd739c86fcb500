#include "game/self_check.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "caller/door_info.h"
#include "caller/drop_file.h"
#include "common/cp437.h"
#include "common/failure.h"
#include "common/text.h"
#include "game/character_record.h"
#include "link/link.h"
#include "platform/file.h"
#include "platform/line/line.h"
#include "platform/program.h"
#include "screen/ansi_file.h"

namespace vk::game {

using caller::doorInfo;

namespace {

// The report's lines: a label in a column of its own, then what was found.
// What comes from a file or the BBS (a caller's alias, a line of a drop file) shows as it
// stands, its controls as their pictures: nothing of it acts on the sysop's terminal.
void report(const char* label, const std::string& text) {
  std::string line = label;
  line.resize(std::max<size_t>(line.size(), 12), ' ');
  line += " " + common::visibleText(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}

// The first thing found that would keep a visit from starting.
std::string blocker;

void block(const std::string& why) {
  if (blocker.empty()) blocker = why;
}

std::string trimmed(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// What the drop file says of the caller and the line.
std::string callerText(caller::DropFileKind kind) {
  std::string text = "caller \"" + trimmed(doorInfo.userName.view()) + "\", ";
  text += doorInfo.connectSpeed == 0 ? std::string("at the console")
                                     : std::to_string(doorInfo.connectSpeed) + " bit/s";
  text += ", " + std::to_string(doorInfo.secondsLeft / 60) + " minutes";
  if (kind == caller::DropFileKind::door32) {
    text += ", comm type " + std::to_string(doorInfo.commType) + ", handle " +
            std::to_string(doorInfo.commHandle);
  } else {
    text += ", port COM" + std::to_string(doorInfo.comPort);
  }
  return text;
}

bool checkDropFile(const caller::DropFileChoice& choice) {
  const std::string& name = choice.name;
  if (choice.kind == caller::DropFileKind::none) {
    takeDropFile(choice);
    report("drop file", "none named: local mode, the sysop plays at this terminal");
    return true;
  }
  try {
    takeDropFile(choice, /*lookOnly=*/true);
  } catch (const Failure& f) {
    std::string why = f.what();
    if (f.kind() == FailureKind::dropFileMissing || f.kind() == FailureKind::dropFileEmpty) {
      bool empty = f.kind() == FailureKind::dropFileEmpty;
      why = name + (empty ? " is empty" : " not found");
      report("drop file", empty ? why + ": a visit takes it as missing, and deletes it" : why);
    } else {
      report("drop file", why);
    }
    block(why);
    return false;
  }
  report("drop file", name + ": " + callerText(choice.kind));
  return true;
}

void checkLine(const DoorOptions& options, caller::DropFileKind kind) {
  LinePlan plan = planLine(options);
  chooseLine(kind, options, plan);
  if (!plan.note.empty()) report("line", plan.note);
  const platform::LineChoice& line = doorInfo.line;
  if (line.kind == platform::LineKind::serialPort) {
    if (doorInfo.openSpeed == 0) {
      report("line", "none: the caller sits at the console (local mode)");
      return;
    }
    if (!link::isAcceptedSpeed(doorInfo.openSpeed)) {
      std::string why = "the speed of " + std::to_string(doorInfo.openSpeed) +
                        " bit/s is none the serial line opens at (300 to 115200)";
      report("line", why);
      block(why);
      return;
    }
  }
  platform::LineLook look = platform::lookAtLine(line, doorInfo.serialPort);
  std::string text = look.what;
  if (line.kind == platform::LineKind::serialPort) {
    text += ", " + std::to_string(doorInfo.openSpeed) + " bit/s";
  }
  if (line.telnet) text += ", telnet";
  report("line", text);
  if (!look.usable) block("the line cannot be opened: " + look.what);
}

void checkRecord() {
  std::string recordName;
  try {
    recordName = findRecordFile();
  } catch (const Failure& f) {
    report("node.dat", f.what());
    block(f.what());
    return;
  }
  report("node.dat", "names " + recordName);
  try {
    CharacterRecord r = readCharacterRecord(recordName);
    std::string text = recordName + ": hit points " + std::to_string(r.hitPoints) + ", reward " +
                       std::to_string(r.rewardTotal);
    try {
      checkRecordWritable(recordName);
      report("record", text + "; can be written back");
    } catch (const Failure& f) {
      report("record", text + "; " + f.what());
      block(f.what());
    }
  } catch (const Failure& f) {
    report("record", f.what());
    block(f.what());
  }
}

void checkScreens() {
  for (const char* name : {"vkarena1.ans", "vkarena2.ans", "ulose.ans", "uwon.ans"}) {
    std::string source = screen::screenSource(name);
    if (source.empty()) {
      report("screen", std::string(name) + ": missing; the visit shows \"" + name + " NOT Found!\" instead");
    } else if (source == platform::resolveDosName(name)) {
      report("screen", std::string(name) + ": the node's own (" + source + ")");
    } else {
      report("screen", std::string(name) + ": the installed one, " + source);
    }
  }
}

void checkDebugLog() {
  std::string reason;
  if (platform::appendable("DEBUG.MUL", reason)) {
    report("debug log", "DEBUG.MUL can be written");
  } else {
    report("debug log", "DEBUG.MUL cannot be written (" + reason + "): failures go to standard error only");
  }
}

}  // namespace

void runSelfCheck(const DoorOptions& options) {
  blocker.clear();
  std::string dir = platform::currentDirectory();
  std::printf("vkarena %s: what a visit would meet in %s\n", VK_VERSION, common::visibleText(dir).c_str());
  caller::DropFileChoice choice = caller::chooseDropFile(options.dropFiles);
  if (checkDropFile(choice)) {
    deriveSettings();
    checkLine(options, choice.kind);
  }
  checkRecord();
  checkScreens();
  checkDebugLog();
  report("verdict", blocker.empty() ? "a visit would start" : "a visit would not start: " + blocker);
  std::fflush(stdout);
}

}  // namespace vk::game
