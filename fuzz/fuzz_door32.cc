// The DOOR32.SYS reader on arbitrary files, against a reading of the same file written here from
// scratch. Lines end at CR (an LF after it taken with it) or at a lone LF, the last one at the
// end of the file too; of a long line only the first 256 bytes count. Of lines 1 to 11: the comm
// type (line 1) and the handle (line 2, as a number and as the text written), the speed (3), the
// BBS (4), the real name (6) and the alias (7: the caller's name, or the real name when the alias
// is blanks), the security level (8), minutes left (9, as seconds: minutes times 60, rounded),
// ANSI from 1 on (10), the node (11). A number is the sign and digits at the start of its line
// (blanks and tabs passed over, one point), rounded half to even; too large for its field it is
// a failure, but the security level and the node are held at the bounds of 16 bits. A file of
// fewer than 11 lines, or none, is a failure too. What a file that reads says is exactly this
// reading, every field DOOR32.SYS has not as no file gives it; and the door info record put
// together from it holds the texts at their widths.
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
#include "caller/drop_file_kinds.h"
#include "caller/drop_file_readers.h"
#include "common/failure.h"
#include "reference_number.h"
#include "scratch_dir.h"

namespace {

bool entered = fuzzref::enterScratchDirectory("vkarena-fuzz-door32");

// The first `count` lines of `file`, each cut to 256 bytes.
std::vector<std::string> linesOf(std::string_view file, size_t count) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < file.size() && lines.size() < count) {
    size_t end = i;
    while (end < file.size() && file[end] != '\r' && file[end] != '\n') ++end;
    lines.emplace_back(file.substr(i, std::min<size_t>(end - i, 256)));
    // A byte-order mark before the first line is none of it.
    if (lines.size() == 1 && lines[0].starts_with("\xEF\xBB\xBF")) lines[0].erase(0, 3);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!entered) return 0;
  std::string_view file(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out("DOOR32.SYS", std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }

  // What the file should give, read here.
  const std::vector<std::string> l = linesOf(file, 11);
  std::optional<vk::FailureKind> failure;
  vk::caller::DropFileContents want;
  bool noAlias = false;
  if (file.empty()) {
    failure = vk::FailureKind::dropFileEmpty;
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
      noAlias = l[6].find_first_not_of(" \t") == std::string::npos;
      want.userName = noAlias ? l[5] : l[6];
      want.securityLevel = held16(l[7]);
      want.secondsLeft = static_cast<int32_t>(*seconds);
      want.secondsLeftText = l[8];
      want.ansiCapable = *ansi >= 1 ? vk::kTrue : vk::kFalse;
      want.nodeNumber = held16(l[10]);
    }
  }

  std::optional<vk::FailureKind> raised;
  vk::caller::DropFileContents says;
  try {
    says = vk::caller::readDoor32Sys(vk::caller::DropFileSource{"DOOR32.SYS", "DOOR32.SYS"});
  } catch (const vk::Failure& f) {
    raised = f.kind();
  }
  if (raised != failure) __builtin_trap();
  if (failure) return 0;
  if (!(says == want)) __builtin_trap();
  // The texts as the record's fields hold them.
  vk::caller::resetDoorInfo();
  vk::caller::fillDoorInfo(says, vk::caller::linkStartFor(vk::caller::DropFileKind::door32, says));
  const vk::caller::DoorInfo& d = vk::caller::doorInfo;
  if (d.userName.view() != field(noAlias ? l[5] : l[6], 30) || d.bbsName.view() != field(l[3], 40) ||
      d.userRealName.view() != field(l[5], 40) || d.sysopName.view() != std::string(40, '\0')) {
    __builtin_trap();
  }
  return 0;
}
