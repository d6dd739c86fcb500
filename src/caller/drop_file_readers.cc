#include "caller/drop_file_readers.h"

#include "caller/door_info.h"
#include "caller/drop_file.h"
#include "common/failure.h"
#include "common/number.h"

namespace vk::caller {

namespace {

// Fields the door reads (name, speeds, port, time, ANSI) fail on a number too large for them;
// the rest (security level, counts, age, node) are held at their bounds: nothing reads them, and
// a prolific caller's download count must not end the visit.

// The lines of a drop file, counted from 1.
struct Lines {
  std::string name;
  std::vector<std::string> lines;
  const std::string& operator[](int n) const { return lines[static_cast<size_t>(n - 1)]; }
  // `convert` of line n; a failure on the way names the file and the line.
  template <typename Convert>
  auto read(int n, Convert convert) const {
    FailurePlace where(name + " line " + std::to_string(n));
    return convert(std::string_view((*this)[n]));
  }
};

Lines linesOf(const std::string& name, int count, int atLeast) {
  return Lines{name, readDropFileLines(name, count, atLeast)};
}
Lines linesOf(const std::string& name, int count) { return linesOf(name, count, count); }

int32_t wholeMinutesAsSeconds(std::string_view line) {
  return common::roundToInt32(common::numberValue(line) * 60);
}

}  // namespace

void readChainTxt() {
  // Packages that write 30 lines (ending "8N1") leave the port's speed out: it is the caller's.
  Lines l = linesOf("CHAIN.TXT", 31, 30);
  doorInfo.userName = l[2];
  doorInfo.userRealName = l[3];
  doorInfo.userAge = l.read(5, heldLineNumber16);
  doorInfo.userSex = l[6] == "M" ? 1 : l[6] == "F" ? 2 : 0;
  doorInfo.securityLevel = l.read(11, heldLineNumber16);
  doorInfo.ansiCapable = l.read(14, lineNumber16);  // stored as it stands: 1 is true as well
  doorInfo.secondsLeft =
      l.read(16, [](std::string_view t) { return common::wholePartToInt32(common::numberValue(t)); });
  doorInfo.connectSpeed = l.read(20, lineNumber32);  // "KB" or 0 for a caller at the console
  doorInfo.comPort = l.read(21, lineNumber16);
  doorInfo.bbsName = l[22];
  doorInfo.sysopName = l[23];
  doorInfo.uploads = l.read(27, heldLineNumber16);
  doorInfo.downloads = l.read(29, heldLineNumber16);
  doorInfo.portSpeed = l.lines.size() >= 31 ? l.read(31, lineNumber32) : doorInfo.connectSpeed;
}

void readDoorSys() {
  Lines l = linesOf("DOOR.SYS", 29);
  // "COM2:": the port is the fourth character alone, so COM10 reads as port 1.
  doorInfo.comPort = l[1].size() >= 4 ? lineNumber16(l[1].substr(3, 1)) : 0;
  doorInfo.connectSpeed = l.read(2, lineNumber32);
  doorInfo.nodeNumber = l.read(4, heldLineNumber16);
  doorInfo.portSpeed = l.read(5, lineNumber32);
  doorInfo.userName = l[10];
  doorInfo.userRealName = l[10];
  doorInfo.securityLevel = l.read(15, heldLineNumber16);
  doorInfo.secondsLeft = l.read(18, lineNumber32);
  if (l[20] == "GR") doorInfo.ansiCapable = kTrue;
  doorInfo.uploads = l.read(28, heldLineNumber16);
  doorInfo.downloads = l.read(29, heldLineNumber16);
}

std::string dorinfoName(int16_t node) {
  std::string n = node == 10                 ? "0"
                  : node >= 11 && node <= 36 ? std::string(1, static_cast<char>('A' + node - 11))
                                             : common::numberText(node);
  return "DORINFO" + n + ".DEF";
}

void readDorinfo(int16_t node) {
  std::string name = dorinfoName(node);
  Lines l = linesOf(name, 12);
  doorInfo.bbsName = l[1];
  doorInfo.sysopName = l[2] + " " + l[3];
  doorInfo.comPort =
      l.read(4, [](std::string_view t) { return lineNumber16(t.size() > 3 ? t.substr(3) : ""); });
  // "2400 BAUD,N,8,1" names the speed before its first blank; some packages write the bare
  // number ("57600"), which is all speed.
  size_t blank = l[5].find(' ');
  doorInfo.connectSpeed = l.read(5, [blank](std::string_view t) { return lineNumber32(t.substr(0, blank)); });
  doorInfo.userName = l[7] + " " + l[8];
  doorInfo.ansiCapable = l.read(10, lineNumber16) != 0 ? kTrue : kFalse;
  doorInfo.securityLevel = l.read(11, heldLineNumber16);
  doorInfo.secondsLeft = l.read(12, wholeMinutesAsSeconds);
}

void readDoor32Sys() {
  Lines l = linesOf("DOOR32.SYS", 11);
  doorInfo.commType = l.read(1, lineNumber16);
  doorInfo.commHandle = l.read(2, lineNumber32);
  doorInfo.commHandleText = l[2];
  doorInfo.connectSpeed = l.read(3, lineNumber32);
  doorInfo.bbsName = l[4];
  doorInfo.userRealName = l[6];
  bool noAlias = l[7].find_first_not_of(" \t") == std::string::npos;
  doorInfo.userName = noAlias ? l[6] : l[7];
  doorInfo.securityLevel = l.read(8, heldLineNumber16);
  doorInfo.secondsLeft = l.read(9, wholeMinutesAsSeconds);
  doorInfo.ansiCapable = l.read(10, lineNumber16) >= 1 ? kTrue : kFalse;
  doorInfo.nodeNumber = l.read(11, heldLineNumber16);
}

}  // namespace vk::caller
