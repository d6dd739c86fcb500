#include "caller/drop_file_readers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "caller/door_info_testing.h"
#include "caller/drop_file_kinds.h"
#include "common/failure.h"
#include "platform/console/console.h"
#include "support/drop_files.h"
#include "support/temp_dir.h"

namespace vk::caller {
namespace {

using vk::testing::joinLines;
using vk::testing::pathExists;
using vk::testing::readFile;
using vk::testing::TempDir;
using vk::testing::writeFile;
using Lines = std::vector<std::string>;

std::string padded(const std::string& s, size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}

// The readers as the start-up takes them: what the file says, into the door info record.
void take(const DropFileContents& says) { fillDoorInfo(says, LinkStart{}); }
DropFileSource sourceOf(const std::string& name) { return DropFileSource{name, name}; }
void doorSys() { take(readDoorSys(sourceOf("DOOR.SYS"))); }
void chainTxt() { take(readChainTxt(sourceOf("CHAIN.TXT"))); }
void dorinfo(int16_t node) { take(readDorinfo(sourceOf(dorinfoName(node)))); }
void door32Sys() { take(readDoor32Sys(sourceOf("DOOR32.SYS"))); }

// Writes `lines` as `fileName` and runs `read` on a fresh record.
void readFrom(const std::string& fileName, const Lines& lines, const std::function<void()>& read,
              const std::string& end = "\r\n") {
  resetDoorInfo();
  writeFile(fileName, joinLines(lines, end));
  read();
}

TEST(DoorSys, RealisticFilesOfBothLengthsAndTheShortestThatWillDo) {
  for (size_t count : {52u, 31u, 29u}) {
    SCOPED_TRACE(std::to_string(count) + " lines");
    TempDir dir;
    Lines lines = vk::testing::doorSysLines();
    lines.resize(count);
    readFrom("DOOR.SYS", lines, doorSys);
    EXPECT_EQ(doorInfo.comPort, 2);
    EXPECT_EQ(doorInfo.connectSpeed, 38400);
    EXPECT_EQ(doorInfo.nodeNumber, 3);
    EXPECT_EQ(doorInfo.portSpeed, 115200);
    EXPECT_EQ(doorInfo.userName.view(), padded("Vera Castellan", 30));
    EXPECT_EQ(doorInfo.userRealName.view(), padded("Vera Castellan", 40));
    EXPECT_EQ(doorInfo.securityLevel, 50);
    EXPECT_EQ(doorInfo.secondsLeft, 2712);
    EXPECT_EQ(doorInfo.ansiCapable, kTrue);
    EXPECT_EQ(doorInfo.uploads, 4);
    EXPECT_EQ(doorInfo.downloads, 19);
    EXPECT_EQ(doorInfo.bbsName.view(), std::string(40, '\0'));  // DOOR.SYS gives none
    EXPECT_EQ(doorInfo.sysopName.view(), std::string(40, '\0'));
  }
}

TEST(DoorSys, LineRules) {
  struct Case {
    const char* name;
    int line;
    std::string text;
    std::function<void()> expect;  // EXPECTs a field each, which name the field that differs
  } cases[] = {
      {"local caller", 1, "COM0:", [] { EXPECT_EQ(doorInfo.comPort, 0); }},
      {"COM10 is port 10", 1, "COM10:", [] { EXPECT_EQ(doorInfo.comPort, 10); }},
      {"COM99", 1, "COM99:", [] { EXPECT_EQ(doorInfo.comPort, 99); }},
      {"COM3 without a colon", 1, "COM3", [] { EXPECT_EQ(doorInfo.comPort, 3); }},
      {"COM letters", 1, "COMx:", [] { EXPECT_EQ(doorInfo.comPort, 0); }},
      {"a byte-order mark first", 1, "\xEF\xBB\xBF" "COM2:", [] { EXPECT_EQ(doorInfo.comPort, 2); }},
      {"short line 1", 1, "CO", [] { EXPECT_EQ(doorInfo.comPort, 0); }},
      {"speed 0", 2, "0", [] { EXPECT_EQ(doorInfo.connectSpeed, 0); }},
      {"gr is no ANSI", 20, "gr", [] { EXPECT_EQ(doorInfo.ansiCapable, 0); }},
      {"NG", 20, "NG", [] { EXPECT_EQ(doorInfo.ansiCapable, 0); }},
      {"GR and a blank", 20, "GR ", [] { EXPECT_EQ(doorInfo.ansiCapable, 0); }},
      {"60.5 seconds", 18, "60.5", [] { EXPECT_EQ(doorInfo.secondsLeft, 60); }},
      {"61.5 seconds", 18, "61.5", [] { EXPECT_EQ(doorInfo.secondsLeft, 62); }},
      {"no number", 15, "lots", [] { EXPECT_EQ(doorInfo.securityLevel, 0); }},
      {"empty line", 28, "", [] { EXPECT_EQ(doorInfo.uploads, 0); }},
      {"long name", 10, std::string(45, 'N') + "x",
       [] {
         EXPECT_EQ(doorInfo.userName.view(), std::string(30, 'N'));
         EXPECT_EQ(doorInfo.userRealName.view(), std::string(40, 'N'));
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    Lines lines = vk::testing::doorSysLines();
    lines[static_cast<size_t>(c.line - 1)] = c.text;
    readFrom("DOOR.SYS", lines, doorSys);
    SCOPED_TRACE(c.name);
    c.expect();
  }
}

TEST(ChainTxt, RealisticFileAndLineRules) {
  struct Case {
    const char* name;
    int line;
    std::string text;
    std::function<void()> expect;  // EXPECTs a field each, which name the field that differs
  } cases[] = {
      {"as written", 1, "17",
       [] {
         EXPECT_EQ(doorInfo.userName.view(), padded("NIGHTJAR", 30));
         EXPECT_EQ(doorInfo.userRealName.view(), padded("Vera Castellan", 40));
         EXPECT_EQ(doorInfo.userAge, 53);
         EXPECT_EQ(doorInfo.userSex, 2);
         EXPECT_EQ(doorInfo.securityLevel, 50);
         EXPECT_EQ(doorInfo.ansiCapable, 1);
         EXPECT_EQ(doorInfo.secondsLeft, 2712);
         EXPECT_EQ(doorInfo.connectSpeed, 38400);
         EXPECT_EQ(doorInfo.comPort, 2);
         EXPECT_EQ(doorInfo.bbsName.view(), padded("The Iron Gate", 40));
         EXPECT_EQ(doorInfo.sysopName.view(), padded("Orrin Vale", 40));
         EXPECT_EQ(doorInfo.uploads, 4);
         EXPECT_EQ(doorInfo.downloads, 19);
         EXPECT_EQ(doorInfo.portSpeed, 115200);
       }},
      {"M", 6, "M", [] { EXPECT_EQ(doorInfo.userSex, 1); }},
      {"m", 6, "m", [] { EXPECT_EQ(doorInfo.userSex, 0); }},
      {"M and a blank", 6, "M ", [] { EXPECT_EQ(doorInfo.userSex, 0); }},
      {"59.9 seconds", 16, "59.9", [] { EXPECT_EQ(doorInfo.secondsLeft, 59); }},
      {"blanks before", 16, "  3600", [] { EXPECT_EQ(doorInfo.secondsLeft, 3600); }},
      {"KB speed of a local caller", 20, "KB", [] { EXPECT_EQ(doorInfo.connectSpeed, 0); }},
      {"0 speed", 20, "0", [] { EXPECT_EQ(doorInfo.connectSpeed, 0); }},
      {"port 0", 21, "0", [] { EXPECT_EQ(doorInfo.comPort, 0); }},
      {"ANSI 2 kept as it is", 14, "2", [] { EXPECT_EQ(doorInfo.ansiCapable, 2); }},
      {"long handle", 2, std::string(35, 'H'),
       [] { EXPECT_EQ(doorInfo.userName.view(), std::string(30, 'H')); }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    Lines lines = vk::testing::chainTxtLines();
    lines[static_cast<size_t>(c.line - 1)] = c.text;
    lines.push_back("a line past the 31st");
    readFrom("chain.txt", lines, chainTxt);  // a lower-case name is found too
    SCOPED_TRACE(c.name);
    c.expect();
  }
}

// Packages that write CHAIN.TXT with 30 lines, ending "8N1": the port runs at the caller's speed.
TEST(ChainTxt, ThirtyLinesTakeThePortSpeedFromTheCaller) {
  for (const char* end : {"\r\n", "\n"}) {
    TempDir dir;
    Lines lines = vk::testing::chainTxtLines();
    lines.resize(30);
    lines[19] = "57600";
    readFrom("CHAIN.TXT", lines, chainTxt, end);
    EXPECT_EQ(doorInfo.connectSpeed, 57600) << end;
    EXPECT_EQ(doorInfo.portSpeed, 57600) << end;
    EXPECT_EQ(doorInfo.comPort, 2) << end;
    EXPECT_EQ(doorInfo.downloads, 19) << end;
    EXPECT_EQ(doorInfo.userName.view(), padded("NIGHTJAR", 30)) << end;
  }
}

TEST(Dorinfo, RealisticFileAndLineRules) {
  struct Case {
    const char* name;
    int line;
    std::string text;
    std::function<void()> expect;  // EXPECTs a field each, which name the field that differs
  } cases[] = {
      {"as written", 6, "0",
       [] {
         EXPECT_EQ(doorInfo.bbsName.view(), padded("THE IRON GATE", 40));
         EXPECT_EQ(doorInfo.sysopName.view(), padded("ORRIN VALE", 40));
         EXPECT_EQ(doorInfo.comPort, 2);
         EXPECT_EQ(doorInfo.connectSpeed, 38400);
         EXPECT_EQ(doorInfo.userName.view(), padded("VERA CASTELLAN", 30));
         EXPECT_EQ(doorInfo.ansiCapable, kTrue);
         EXPECT_EQ(doorInfo.securityLevel, 50);
         EXPECT_EQ(doorInfo.secondsLeft, 2700);
         EXPECT_EQ(doorInfo.portSpeed, 0);
         EXPECT_EQ(doorInfo.userRealName.view(), std::string(40, '\0'));
       }},
      {"COM0", 4, "COM0", [] { EXPECT_EQ(doorInfo.comPort, 0); }},
      {"COM10", 4, "COM10", [] { EXPECT_EQ(doorInfo.comPort, 10); }},
      {"local caller", 5, "0 BAUD,N,8,1", [] { EXPECT_EQ(doorInfo.connectSpeed, 0); }},
      {"leading blank", 5, " 2400 BAUD", [] { EXPECT_EQ(doorInfo.connectSpeed, 0); }},
      {"a bare speed", 5, "57600", [] { EXPECT_EQ(doorInfo.connectSpeed, 57600); }},
      {"5 minutes", 12, "5", [] { EXPECT_EQ(doorInfo.secondsLeft, 300); }},
      {"2.5 minutes", 12, "2.5", [] { EXPECT_EQ(doorInfo.secondsLeft, 150); }},
      {"graphics 2", 10, "2", [] { EXPECT_EQ(doorInfo.ansiCapable, kTrue); }},
      {"graphics 0", 10, "0", [] { EXPECT_EQ(doorInfo.ansiCapable, 0); }},
      {"empty last name", 8, "",
       [] { EXPECT_EQ(doorInfo.userName.view(), padded("VERA ", 30)); }},
      {"long names cut", 8, std::string(30, 'C'),
       [] { EXPECT_EQ(doorInfo.userName.view(), "VERA " + std::string(25, 'C')); }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    Lines lines = vk::testing::dorinfoLines();
    lines[static_cast<size_t>(c.line - 1)] = c.text;
    readFrom("DORINFO1.DEF", lines, [] { dorinfo(1); });
    SCOPED_TRACE(c.name);
    c.expect();
  }
}

// BBS packages name node n's file DORINFOn.DEF: node 10 DORINFO0.DEF, node 11 on a letter.
TEST(Dorinfo, EachNodeReadsItsOwnFile) {
  const std::pair<int16_t, const char*> nodes[] = {{3, "DORINFO3.DEF"}, {10, "dorinfo0.def"},
                                                   {11, "dorinfoa.def"}, {12, "DORINFOB.DEF"}};
  for (const auto& [node, file] : nodes) {
    TempDir dir;
    writeFile("DORINFO1.DEF", "the wrong file\r\n");
    Lines lines = vk::testing::dorinfoLines();
    readFrom(file, lines, [n = node] { dorinfo(n); });
    EXPECT_EQ(doorInfo.connectSpeed, 38400) << file;
  }
}

TEST(Door32Sys, RealisticFileAndLineRules) {
  struct Case {
    const char* name;
    int line;
    std::string text;
    std::function<void()> expect;  // EXPECTs a field each, which name the field that differs
  } cases[] = {
      {"as written", 4, "IronGateBBS 2.1",
       [] {
         EXPECT_EQ(doorInfo.commType, 2);
         EXPECT_EQ(doorInfo.commHandle, 5);
         EXPECT_EQ(doorInfo.connectSpeed, 38400);
         EXPECT_EQ(doorInfo.bbsName.view(), padded("IronGateBBS 2.1", 40));
         EXPECT_EQ(doorInfo.userRealName.view(), padded("Vera Castellan", 40));
         EXPECT_EQ(doorInfo.userName.view(), padded("Nightjar", 30));
         EXPECT_EQ(doorInfo.securityLevel, 50);
         EXPECT_EQ(doorInfo.secondsLeft, 2700);
         EXPECT_EQ(doorInfo.ansiCapable, kTrue);
         EXPECT_EQ(doorInfo.nodeNumber, 3);
       }},
      {"no alias: the real name", 7, "", [] { EXPECT_EQ(doorInfo.userName.view(), padded("Vera Castellan", 30)); }},
      {"a blank alias", 7, "   ", [] { EXPECT_EQ(doorInfo.userName.view(), padded("Vera Castellan", 30)); }},
      {"serial", 1, "1", [] { EXPECT_EQ(doorInfo.commType, 1); }},
      {"local", 1, "0", [] { EXPECT_EQ(doorInfo.commType, 0); }},
      {"ASCII", 10, "0", [] { EXPECT_EQ(doorInfo.ansiCapable, kFalse); }},
      {"RIP", 10, "3", [] { EXPECT_EQ(doorInfo.ansiCapable, kTrue); }},
      {"a huge minute count", 9, "32699", [] { EXPECT_EQ(doorInfo.secondsLeft, 32699 * 60); }},
      {"handle -1", 2, "-1", [] { EXPECT_EQ(doorInfo.commHandle, -1); }},
      {"a byte-order mark first", 1, "\xEF\xBB\xBF" "2", [] { EXPECT_EQ(doorInfo.commType, 2); }},
  };
  for (const auto& c : cases) {
    for (const char* end : {"\r\n", "\n"}) {
      TempDir dir;
      Lines lines = vk::testing::door32Lines();
      lines[static_cast<size_t>(c.line - 1)] = c.text;
      lines.push_back("");  // the empty twelfth line some packages write
      readFrom("door32.sys", lines, door32Sys, end);
      SCOPED_TRACE(std::string(c.name) + (end[0] == '\n' ? " (LF)" : " (CR LF)"));
      c.expect();
    }
  }
}

// A number too large for a field the door never reads is held at the field's bounds; one too
// large for a field it reads stays a failure.
TEST(DropFiles, UnreadFieldsHoldTheirBounds) {
  struct Case {
    const char* name;
    const char* file;
    std::function<Lines()> lines;
    int line;
    std::string value;
    std::function<void()> read;
    std::function<void()> expect;  // EXPECTs a field each; empty: a failure
  } cases[] = {
      {"DOOR.SYS downloads", "DOOR.SYS", vk::testing::doorSysLines, 29, "40000", doorSys,
       [] { EXPECT_EQ(doorInfo.downloads, 32767); }},
      {"DOOR.SYS uploads", "DOOR.SYS", vk::testing::doorSysLines, 28, "-99999", doorSys,
       [] { EXPECT_EQ(doorInfo.uploads, -32768); }},
      {"DOOR.SYS security", "DOOR.SYS", vk::testing::doorSysLines, 15, "1e9", doorSys,
       [] { EXPECT_EQ(doorInfo.securityLevel, 1); }},  // numbers read no exponent
      {"DOOR.SYS node", "DOOR.SYS", vk::testing::doorSysLines, 4, std::string(40, '9'), doorSys,
       [] { EXPECT_EQ(doorInfo.nodeNumber, 32767); }},
      {"CHAIN.TXT age", "CHAIN.TXT", vk::testing::chainTxtLines, 5, "70000", chainTxt,
       [] { EXPECT_EQ(doorInfo.userAge, 32767); }},
      {"CHAIN.TXT downloads", "CHAIN.TXT", vk::testing::chainTxtLines, 29, "123456", chainTxt,
       [] { EXPECT_EQ(doorInfo.downloads, 32767); }},
      {"DORINFO security", "DORINFO1.DEF", vk::testing::dorinfoLines, 11, "99999", [] { dorinfo(1); },
       [] { EXPECT_EQ(doorInfo.securityLevel, 32767); }},
      {"DOOR32.SYS node", "DOOR32.SYS", vk::testing::door32Lines, 11, "65536", door32Sys,
       [] { EXPECT_EQ(doorInfo.nodeNumber, 32767); }},
      {"DOOR.SYS port speed", "DOOR.SYS", vk::testing::doorSysLines, 5, std::string(12, '9'), doorSys, {}},
      {"CHAIN.TXT ANSI", "CHAIN.TXT", vk::testing::chainTxtLines, 14, "40000", chainTxt, {}},
      {"CHAIN.TXT port", "CHAIN.TXT", vk::testing::chainTxtLines, 21, "40000", chainTxt, {}},
      {"DOOR32.SYS minutes", "DOOR32.SYS", vk::testing::door32Lines, 9, "99999999", door32Sys, {}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    Lines lines = c.lines();
    lines[static_cast<size_t>(c.line - 1)] = c.value;
    if (c.expect) {
      readFrom(c.file, lines, c.read);
      SCOPED_TRACE(c.name);
      c.expect();
    } else {
      EXPECT_THROW(readFrom(c.file, lines, c.read), Failure) << c.name;
    }
  }
}

TEST(DropFiles, LoneLineFeedsEndLines) {
  TempDir dir;
  readFrom("door.sys", vk::testing::doorSysLines(), doorSys, "\n");
  EXPECT_EQ(doorInfo.connectSpeed, 38400);
  EXPECT_EQ(doorInfo.downloads, 19);
  // The last line may end at the end of the file.
  std::string text = joinLines(vk::testing::dorinfoLines(), "\n");
  writeFile("DORINFO1.DEF", text.substr(0, text.find("\n-1")) + "\n45");
  resetDoorInfo();
  dorinfo(1);
  EXPECT_EQ(doorInfo.secondsLeft, 2700);
}

TEST(DropFiles, EndingEarlyOrBadFailsToTheTrap) {
  struct Case {
    const char* name;
    const char* file;
    Lines lines;
    std::function<void()> read;
  } cases[] = {
      {"DOOR.SYS of 28 lines", "DOOR.SYS", Lines(28, "0"), doorSys},
      {"CHAIN.TXT of 29 lines", "CHAIN.TXT", Lines(29, "0"), chainTxt},
      {"DORINFO1.DEF of 11 lines", "DORINFO1.DEF", Lines(11, "0"), [] { dorinfo(1); }},
      {"DOOR32.SYS of 10 lines", "DOOR32.SYS", Lines(10, "0"), door32Sys},
      {"a speed too large", "DOOR.SYS",
       [] {
         Lines l = vk::testing::doorSysLines();
         l[1] = std::string(40, '9');
         return l;
       }(),
       doorSys},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(c.file, joinLines(c.lines));
    resetDoorInfo();
    EXPECT_THROW(c.read(), Failure) << c.name;
    EXPECT_FALSE(pathExists("DEBUG.MUL")) << c.name;
  }
  // Every cut of a whole file short of its last needed line fails the same way.
  std::string whole = joinLines(vk::testing::chainTxtLines());
  TempDir dir;
  for (size_t len = 1; len <= whole.rfind("8N1"); len += 5) {
    writeFile("CHAIN.TXT", whole.substr(0, len));
    resetDoorInfo();
    EXPECT_THROW(chainTxt(), Failure) << len;
  }
}

TEST(DropFiles, MissingOrEmptyFileIsReportedNotFound) {
  struct Case {
    const char* file;
    bool empty;
    std::function<void()> read;
    const char* message;
  } cases[] = {
      {"CHAIN.TXT", false, chainTxt, "CHAIN.TXT not found Error!"},
      {"DOOR.SYS", true, doorSys, "DOOR.SYS not found Error!"},
      {"dorinfo1.def", true, [] { dorinfo(1); }, "DORINFO1.DEF not found Error!"},
      {"DORINFO0.DEF", false, [] { dorinfo(10); }, "DORINFO0.DEF not found Error!"},
      {"door32.sys", true, door32Sys, "DOOR32.SYS not found Error!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    if (c.empty) writeFile(c.file, "");
    resetDoorInfo();
    try {
      c.read();
      ADD_FAILURE() << "read without a drop file";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), c.empty ? FailureKind::dropFileEmpty : FailureKind::dropFileMissing);
      EXPECT_STREQ(f.what(), c.message);
    }
    EXPECT_FALSE(pathExists(c.file));  // the empty one is deleted
    EXPECT_FALSE(pathExists("DEBUG.MUL"));  // logging it is the start-up's part
  }
}

}  // namespace
}  // namespace vk::caller
