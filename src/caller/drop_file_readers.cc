#include "caller/drop_file_readers.h"

#include <algorithm>

#include "caller/drop_file.h"
#include "common/failure.h"
#include "common/flag.h"
#include "common/number.h"

namespace vk::caller {

namespace {

// Fields the door reads (name, speeds, port, time, ANSI) fail on a number too large for them;
// the rest (security level, counts, age, node) are held at their bounds: nothing reads them, and
// a prolific caller's download count must not end the visit.

// The lines of a drop file, counted from 1.
struct DropFileLines {
  std::string name;
  std::vector<std::string> lines;
  const std::string& line(int n) const { return lines[static_cast<size_t>(n - 1)]; }
  // `convert` of line n; a failure on the way names the file and the line.
  template <typename Convert>
  auto read(int n, Convert convert) const {
    FailurePlace where(name + " line " + std::to_string(n));
    return convert(std::string_view(line(n)));
  }
};

DropFileLines linesOf(const DropFileSource& source, int count, int atLeast) {
  return DropFileLines{source.name, readDropFileLines(source, count, atLeast)};
}
DropFileLines linesOf(const DropFileSource& source, int count) { return linesOf(source, count, count); }

int32_t wholeMinutesAsSeconds(std::string_view line) {
  return common::roundToInt32(common::numberValue(line) * 60);
}

}  // namespace

DropFileContents readChainTxt(const DropFileSource& source) {
  // Packages that write 30 lines (ending "8N1") leave the port's speed out: it is the caller's.
  DropFileLines l = linesOf(source, 31, 30);
  DropFileContents c;
  c.userName = l.line(2);
  c.userRealName = l.line(3);
  c.userAge = l.read(5, heldLineNumber16);
  c.userSex = l.line(6) == "M" ? 1 : l.line(6) == "F" ? 2 : 0;
  c.securityLevel = l.read(11, heldLineNumber16);
  c.ansiCapable = l.read(14, lineNumber16);  // stored as it stands: 1 is true as well
  c.secondsLeft =
      l.read(16, [](std::string_view t) { return common::wholePartToInt32(common::numberValue(t)); });
  c.secondsLeftText = l.line(16);
  c.connectSpeed = l.read(20, lineNumber32);  // "KB" or 0 for a caller at the console
  c.comPort = l.read(21, lineNumber16);
  c.bbsName = l.line(22);
  c.sysopName = l.line(23);
  c.uploads = l.read(27, heldLineNumber16);
  c.downloads = l.read(29, heldLineNumber16);
  c.portSpeed = l.lines.size() >= 31 ? l.read(31, lineNumber32) : c.connectSpeed;
  return c;
}

DropFileContents readDoorSys(const DropFileSource& source) {
  DropFileLines l = linesOf(source, 29);
  DropFileContents c;
  // "COM2:", "COM12:": the port is the number after "COM", every digit of it, as a board of more
  // than nine ports has COM10 and up. COM0: reads as port 0, which the start-up takes as port 2.
  std::string_view port = l.line(1).size() > 3 ? std::string_view(l.line(1)).substr(3) : "";
  c.comPort = lineNumber16(port.substr(0, std::min(port.find_first_not_of("0123456789"), port.size())));
  c.connectSpeed = l.read(2, lineNumber32);
  c.nodeNumber = l.read(4, heldLineNumber16);
  c.portSpeed = l.read(5, lineNumber32);
  c.userName = l.line(10);
  c.userRealName = l.line(10);
  c.securityLevel = l.read(15, heldLineNumber16);
  c.secondsLeft = l.read(18, lineNumber32);
  c.secondsLeftText = l.line(18);
  if (l.line(20) == "GR") c.ansiCapable = kTrue;
  c.uploads = l.read(28, heldLineNumber16);
  c.downloads = l.read(29, heldLineNumber16);
  return c;
}

std::string dorinfoName(int16_t node) {
  std::string n = node == 10                 ? "0"
                  : node >= 11 && node <= 36 ? std::string(1, static_cast<char>('A' + node - 11))
                                             : common::numberText(node);
  return "DORINFO" + n + ".DEF";
}

DropFileContents readDorinfo(const DropFileSource& source) {
  DropFileLines l = linesOf(source, 12);
  DropFileContents c;
  c.bbsName = l.line(1);
  c.sysopName = l.line(2) + " " + l.line(3);
  c.comPort = l.read(4, [](std::string_view t) { return lineNumber16(t.size() > 3 ? t.substr(3) : ""); });
  // "2400 BAUD,N,8,1" names the speed before its first blank; some packages write the bare
  // number ("57600"), which is all speed.
  size_t blank = l.line(5).find(' ');
  c.connectSpeed = l.read(5, [blank](std::string_view t) { return lineNumber32(t.substr(0, blank)); });
  c.userName = l.line(7) + " " + l.line(8);
  c.ansiCapable = l.read(10, lineNumber16) != 0 ? kTrue : kFalse;
  c.securityLevel = l.read(11, heldLineNumber16);
  c.secondsLeft = l.read(12, wholeMinutesAsSeconds);
  c.secondsLeftText = l.line(12);
  return c;
}

DropFileContents readDoor32Sys(const DropFileSource& source) {
  DropFileLines l = linesOf(source, 11);
  DropFileContents c;
  c.commType = l.read(1, lineNumber16);
  c.commHandle = l.read(2, lineNumber32);
  c.commHandleText = l.line(2);
  c.connectSpeed = l.read(3, lineNumber32);
  c.bbsName = l.line(4);
  c.userRealName = l.line(6);
  bool noAlias = l.line(7).find_first_not_of(" \t") == std::string::npos;
  c.userName = noAlias ? l.line(6) : l.line(7);
  c.securityLevel = l.read(8, heldLineNumber16);
  c.secondsLeft = l.read(9, wholeMinutesAsSeconds);
  c.secondsLeftText = l.line(9);
  c.ansiCapable = l.read(10, lineNumber16) >= 1 ? kTrue : kFalse;
  c.nodeNumber = l.read(11, heldLineNumber16);
  return c;
}

}  // namespace vk::caller
