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
#include "platform/console/console.h"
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
  line = common::wrapLines(line, 79);  // a long one goes on under its text, not past 80 columns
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

// The caller's time as the visit takes it, and the line as written where that is no plain
// whole number ("1e9" reads as 1: the number stops at the "e").
std::string timeText() {
  int32_t seconds = doorInfo.secondsLeft;
  std::string text = seconds > 0 && seconds < 60 ? std::to_string(seconds) + (seconds == 1 ? " second" : " seconds")
                     : seconds / 60 == 1          ? std::string("1 minute")
                                                  : std::to_string(seconds / 60) + " minutes";
  std::string written = trimmed(doorInfo.secondsLeftText);
  written.erase(0, written.find_first_not_of(' '));
  size_t digits = written.rfind('-', 0) == 0 ? 1 : 0;
  bool plain = written.size() > digits && written.find_first_not_of("0123456789", digits) == std::string::npos;
  if (!written.empty() && !plain) text += " (written \"" + written + "\")";
  return text;
}

// What the drop file says of the caller and the line.
std::string callerText(caller::DropFileKind kind) {
  std::string text = "caller \"" + trimmed(doorInfo.userName.view()) + "\", ";
  text += doorInfo.connectSpeed == 0  ? std::string("at the console")
          : doorInfo.connectSpeed < 0 ? "no speed (" + std::to_string(doorInfo.connectSpeed) + ")"
                                      : std::to_string(doorInfo.connectSpeed) + " bit/s";
  text += ", " + timeText();
  if (kind == caller::DropFileKind::door32) {
    text += ", comm type " + std::to_string(doorInfo.commType) + ", handle " +
            std::to_string(doorInfo.commHandle);
  } else {
    text += ", port COM" + std::to_string(doorInfo.comPort);
  }
  return text;
}

bool checkDropFile(const caller::DropFileChoice& choice, const DoorOptions& options, const LinePlan& plan) {
  const std::string& name = choice.name;
  if (choice.kind == caller::DropFileKind::none) {
    takeDropFile(choice);
    // With a line of its own the visit plays the caller there, by local mode's name.
    report("drop file", options.stdio             ? "none named: the caller is on standard input and output (--stdio), "
                                                    "named as in local mode"
                        : !options.connect.empty() ? "none named: the caller comes through " + options.connect +
                                                         " (--connect), named as in local mode"
                                                   : std::string("none named: local mode, the sysop plays at this terminal"));
    return true;
  }
  try {
    takeDropFile(choice, /*lookOnly=*/true, plan.handleIsTheCaller);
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

void checkLine(const DoorOptions& options, caller::DropFileKind kind, const LinePlan& plan) {
  chooseLine(kind, options, plan);
  if (!plan.note.empty()) report("line", plan.note);
  const platform::LineChoice& line = doorInfo.line;
  if (line.kind == platform::LineKind::serialPort) {
    if (doorInfo.openSpeed == 0) {
      // The visit ends at once where nobody can play at this terminal.
      bool cannotShow = false;
      if (platform::localKeyboardWouldBePresent(cannotShow)) {
        report("line", "none: the caller sits at the console (local mode)");
        return;
      }
      std::string why = cannotShow ? "local mode, and this terminal cannot show the game"
                                   : "local mode, and no terminal to play at";
      report("line", "none: " + why);
      block(why);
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
  if (line.blank255) text += ", the byte 255 sent as a blank";
  if (options.charsetAuto) {
    text += ", the caller's character set asked of the terminal before the first screen (UTF-8, or code page 437)";
  }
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

void reportDirectoryNotEntered(const std::string& dir, const std::string& reason) {
  std::string why = "the node's directory " + dir + " cannot be entered (" + reason + ")";
  std::printf("vkarena %s: what a visit would meet in %s\n", VK_VERSION, common::visibleText(dir).c_str());
  report("directory", why);
  report("verdict", "a visit would not start: " + why);
  std::fflush(stdout);
}

void runSelfCheck(const DoorOptions& options) {
  blocker.clear();
  std::string dir = platform::currentDirectory();
  std::printf("vkarena %s: what a visit would meet in %s\n", VK_VERSION, common::visibleText(dir).c_str());
  caller::DropFileChoice choice = caller::chooseDropFile(options.dropFiles);
  LinePlan plan = planLine(options);
  if (checkDropFile(choice, options, plan)) {
    deriveSettings();
    checkLine(options, choice.kind, plan);
  }
  checkRecord();
  checkScreens();
  checkDebugLog();
  report("verdict", blocker.empty() ? "a visit would start" : "a visit would not start: " + blocker);
  std::fflush(stdout);
}

}  // namespace vk::game
