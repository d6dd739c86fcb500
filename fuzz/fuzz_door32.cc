// The DOOR32.SYS reader on arbitrary files, against a reading of the same file written here from
// scratch. Lines end at CR (an LF after it taken with it) or at a lone LF, the last one at the
// end of the file too; of a long line only the first 256 bytes count. Of lines 1 to 11: the comm
// type (line 1) and the handle (line 2, as a number and as the text written), the speed (3), the
// BBS (4), the real name (6) and the alias (7: the caller's name, or the real name when the alias
// is blanks), the security level (8), minutes left (9, as seconds: minutes times 60, rounded),
// ANSI from 1 on (10), the node (11). A number is the sign and digits at the start of its line
// (blanks and tabs passed over, one point), rounded half to even; too large for its field it is
// a failure, but the security level and the node are held at the bounds of 16 bits. A file of
// fewer than 11 lines, or none, is a failure that leaves every field as it was; so is a number
// too large, but for the fields the file is there to fill. The record starts from values no
// file gives, so that a field left alone shows.
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caller/door_info_testing.h"
#include "caller/drop_file_readers.h"
#include "common/failure.h"
#include "reference_number.h"

namespace {

bool entered = [] {
  char dir[] = "/tmp/vkarena-fuzz-door32-XXXXXX";
  return mkdtemp(dir) && chdir(dir) == 0;
}();

using vk::caller::DoorInfo;

// The first `count` lines of `file`, each cut to 256 bytes.
std::vector<std::string> linesOf(std::string_view file, size_t count) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < file.size() && lines.size() < count) {
    size_t end = i;
    while (end < file.size() && file[end] != '\r' && file[end] != '\n') ++end;
    lines.emplace_back(file.substr(i, std::min<size_t>(end - i, 256)));
    i = end;
    if (i < file.size() && file[i] == '\r') {
      ++i;
      if (i < file.size() && file[i] == '\n') ++i;
    } else if (i < file.size()) {
      ++i;  // the LF
    }
  }
  return lines;
}

// The number at the start of a line.
double numberOf(std::string_view line) {
  std::string clean;
  if (!fuzzref::plainNumberText(line, clean)) return 0.0;
  double v = 0.0;
  std::from_chars(clean.data(), clean.data() + clean.size(), v);  // 256 digits at most: in range
  return v;
}

// Rounded half to even, when it fits [low, high].
std::optional<int64_t> rounded(double v, double low, double high) {
  double r = std::nearbyint(v);  // the default rounding: to nearest, halves to even
  if (!(r >= low && r <= high)) return std::nullopt;
  return static_cast<int64_t>(r);
}
std::optional<int64_t> number16(std::string_view line) { return rounded(numberOf(line), -32768, 32767); }
std::optional<int64_t> number32(std::string_view line) {
  return rounded(numberOf(line), -2147483648.0, 2147483647.0);
}
int16_t held16(std::string_view line) {
  double v = numberOf(line);
  if (v <= -32768) return -32768;
  if (v >= 32767) return 32767;
  return static_cast<int16_t>(std::nearbyint(v));
}

// `text` as a field of `width` bytes holds it.
std::string field(std::string_view text, size_t width) {
  std::string f(text.substr(0, width));
  f.resize(width, ' ');
  return f;
}

bool sameChoice(const vk::platform::LineChoice& a, const vk::platform::LineChoice& b) {
  return a.kind == b.kind && a.handle == b.handle && a.address == b.address && a.telnet == b.telnet &&
         a.utf8 == b.utf8 && a.handleText == b.handleText;
}

// Every field but those DOOR32.SYS fills the same.
bool sameOthers(const DoorInfo& a, const DoorInfo& b) {
  return a.downloads == b.downloads && a.uploads == b.uploads &&
         a.userAge == b.userAge && a.userSex == b.userSex && a.sysopName.view() == b.sysopName.view() &&
         a.portSpeed == b.portSpeed && a.comPort == b.comPort &&
         a.statusForeground == b.statusForeground && a.statusBackground == b.statusBackground &&
         a.openSpeed == b.openSpeed && a.localMode == b.localMode && a.parity == b.parity &&
         a.errorMessage == b.errorMessage && a.doorTitle == b.doorTitle &&
         a.directScreen == b.directScreen && a.serialPort == b.serialPort &&
         a.flowControl == b.flowControl && a.fossilMode == b.fossilMode && a.portIrq == b.portIrq &&
         a.dataBits == b.dataBits && a.portState == b.portState &&
         a.pausePromptText == b.pausePromptText && a.ansiEnabled == b.ansiEnabled &&
         a.statusLineOn == b.statusLineOn && sameChoice(a.line, b.line);
}

// And those it fills.
bool sameFilled(const DoorInfo& a, const DoorInfo& b) {
  return a.commType == b.commType && a.commHandle == b.commHandle && a.commHandleText == b.commHandleText &&
         a.connectSpeed == b.connectSpeed && a.bbsName.view() == b.bbsName.view() &&
         a.userRealName.view() == b.userRealName.view() && a.userName.view() == b.userName.view() &&
         a.securityLevel == b.securityLevel && a.secondsLeft == b.secondsLeft &&
         a.ansiCapable == b.ansiCapable && a.nodeNumber == b.nodeNumber;
}

// A record no DOOR32.SYS leaves: every field something of its own.
DoorInfo marked() {
  DoorInfo d;
  d.secondsLeft = -7;
  d.userName = "before the name";
  d.userRealName = "before the real name";
  d.securityLevel = -11;
  d.downloads = 12;
  d.uploads = 13;
  d.userAge = 14;
  d.userSex = 2;
  d.ansiCapable = 5;
  d.bbsName = "before the board";
  d.sysopName = "before the sysop";
  d.nodeNumber = -15;
  d.connectSpeed = -16;
  d.portSpeed = 17;
  d.comPort = 18;
  d.commType = -19;
  d.commHandle = -20;
  d.commHandleText = "before the handle";
  d.statusForeground = 14;
  d.statusBackground = 1;
  d.openSpeed = 21;
  d.localMode = vk::kTrue;
  d.parity = 2;
  d.errorMessage = "before the error";
  d.doorTitle = "before the title";
  d.directScreen = vk::kTrue;
  d.serialPort = 22;
  d.flowControl = 3;
  d.fossilMode = 1;
  d.portIrq = 4;
  d.dataBits = 7;
  d.portState = "OPEN";
  d.pausePromptText = "before the prompt";
  d.ansiEnabled = vk::kTrue;
  d.statusLineOn = vk::kTrue;
  d.line.kind = vk::platform::LineKind::connection;
  d.line.handle = 23;
  d.line.address = "before:24";
  d.line.telnet = true;
  d.line.utf8 = true;
  d.line.handleText = "before";
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!entered) return 0;
  std::string_view file(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out("DOOR32.SYS", std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  const DoorInfo before = marked();
  vk::caller::doorInfo = before;

  // What the file should give, read here.
  const std::vector<std::string> l = linesOf(file, 11);
  std::optional<vk::FailureKind> failure;
  DoorInfo want = before;
  if (file.empty()) {
    failure = vk::FailureKind::dropFileMissing;
  } else if (l.size() < 11) {
    failure = vk::FailureKind::readPastEnd;
  } else {
    auto commType = number16(l[0]), handle = number32(l[1]), speed = number32(l[2]);
    auto seconds = rounded(numberOf(l[8]) * 60, -2147483648.0, 2147483647.0);
    auto ansi = number16(l[9]);
    if (!commType || !handle || !speed || !seconds || !ansi) {
      failure = vk::FailureKind::overflow;
    } else {
      want.commType = static_cast<int16_t>(*commType);
      want.commHandle = static_cast<int32_t>(*handle);
      want.commHandleText = l[1];
      want.connectSpeed = static_cast<int32_t>(*speed);
      want.bbsName = l[3];
      want.userRealName = l[5];
      bool noAlias = l[6].find_first_not_of(" \t") == std::string::npos;
      want.userName = noAlias ? l[5] : l[6];
      want.securityLevel = held16(l[7]);
      want.secondsLeft = static_cast<int32_t>(*seconds);
      want.ansiCapable = *ansi >= 1 ? vk::kTrue : vk::kFalse;
      want.nodeNumber = held16(l[10]);
      // The texts as their fields hold them, read apart from the record's own fields.
      std::string name = field(noAlias ? l[5] : l[6], 30);
      if (want.userName.view() != name || want.bbsName.view() != field(l[3], 40) ||
          want.userRealName.view() != field(l[5], 40)) {
        __builtin_trap();
      }
    }
  }

  std::optional<vk::FailureKind> raised;
  try {
    vk::caller::readDoor32Sys();
  } catch (const vk::Failure& f) {
    raised = f.kind();
  }
  const DoorInfo& after = vk::caller::doorInfo;
  if (raised != failure) __builtin_trap();
  if (!sameOthers(after, before)) __builtin_trap();
  // A file that fails before a number does changes nothing at all; one that reads, exactly the
  // fields read here.
  if (failure != vk::FailureKind::overflow && !sameFilled(after, want)) __builtin_trap();
  return 0;
}
