#include "caller/drop_file_readers.h"

#include "caller/door_info.h"
#include "caller/drop_file.h"
#include "common/failure.h"
#include "common/number.h"

namespace vk::caller {

namespace {

// Line n of a drop file, counted from 1.
struct Lines {
  std::vector<std::string> lines;
  const std::string& operator[](int n) const { return lines[static_cast<size_t>(n - 1)]; }
};

}  // namespace

void readChainTxt() {
  Lines l{readDropFileLines("CHAIN.TXT", 31)};
  doorInfo.userName = l[2];
  doorInfo.userRealName = l[3];
  doorInfo.userAge = lineNumber16(l[5]);
  doorInfo.userSex = l[6] == "M" ? 1 : l[6] == "F" ? 2 : 0;
  doorInfo.securityLevel = lineNumber16(l[11]);
  doorInfo.ansiCapable = lineNumber16(l[14]);  // stored as it stands: 1 is true as well
  doorInfo.secondsLeft = common::wholePartToInt32(common::numberValue(l[16]));
  doorInfo.connectSpeed = lineNumber32(l[20]);  // "KB" or 0 for a caller at the console
  doorInfo.comPort = lineNumber16(l[21]);
  doorInfo.bbsName = l[22];
  doorInfo.sysopName = l[23];
  doorInfo.uploads = lineNumber16(l[27]);
  doorInfo.downloads = lineNumber16(l[29]);
  doorInfo.portSpeed = lineNumber32(l[31]);
}

void readDoorSys() {
  Lines l{readDropFileLines("DOOR.SYS", 29)};
  // "COM2:": the port is the fourth character alone, so COM10 reads as port 1.
  doorInfo.comPort = l[1].size() >= 4 ? lineNumber16(l[1].substr(3, 1)) : 0;
  doorInfo.connectSpeed = lineNumber32(l[2]);
  doorInfo.nodeNumber = lineNumber16(l[4]);
  doorInfo.portSpeed = lineNumber32(l[5]);
  doorInfo.userName = l[10];
  doorInfo.userRealName = l[10];
  doorInfo.securityLevel = lineNumber16(l[15]);
  doorInfo.secondsLeft = lineNumber32(l[18]);
  if (l[20] == "GR") doorInfo.ansiCapable = kTrue;
  doorInfo.uploads = lineNumber16(l[28]);
  doorInfo.downloads = lineNumber16(l[29]);
}

void readDorinfo(int16_t node) {
  std::string name = "DORINFO" + common::numberText(node) + ".DEF";
  Lines l{readDropFileLines(name, 12)};
  doorInfo.bbsName = l[1];
  doorInfo.sysopName = l[2] + " " + l[3];
  doorInfo.comPort = lineNumber16(l[4].size() > 3 ? std::string_view(l[4]).substr(3) : "");
  size_t blank = l[5].find(' ');
  if (blank == std::string::npos) {
    // "2400 BAUD,N,8,1" names the speed before its first blank; a line without one is a fault
    // of the file, which ends the door like a file that ends early.
    throw Failure(FailureKind::badArgument, name + " line 5 holds no blank");
  }
  doorInfo.connectSpeed = lineNumber32(std::string_view(l[5]).substr(0, blank));
  doorInfo.userName = l[7] + " " + l[8];
  doorInfo.ansiCapable = lineNumber16(l[10]) != 0 ? kTrue : kFalse;
  doorInfo.securityLevel = lineNumber16(l[11]);
  doorInfo.secondsLeft = common::roundToInt32(common::numberValue(l[12]) * 60);
}

}  // namespace vk::caller
