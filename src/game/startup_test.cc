#include "game/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller/door_info_testing.h"

namespace vk::game {
namespace {

using caller::doorInfo;
using caller::DoorInfo;
using caller::resetDoorInfo;

// Which drop file the arguments name: each argument by its own last part, the later kind winning
// where several name one, whatever else a path holds.
TEST(StartUp, DropFileKindLastMatchWins) {
  using caller::DropFileKind;
  struct Case {
    std::vector<std::string> arguments;
    DropFileKind kind;
    int16_t dorinfoNode = 0;
  } cases[] = {
      {{}, DropFileKind::none},
      {{"chain.txt"}, DropFileKind::chainTxt},
      {{"/srv/bbs/node3/CHAIN.TXT"}, DropFileKind::chainTxt},
      {{"door.sys"}, DropFileKind::doorSys},
      {{"C:\\WILDCAT\\DOOR.SYS"}, DropFileKind::doorSys},
      {{"DOOR.SYS", "CHAIN.TXT"}, DropFileKind::doorSys},
      {{"CHAIN.TXT", "DOOR.SYS"}, DropFileKind::doorSys},
      {{"DORINFO1.DEF"}, DropFileKind::dorinfo, 1},
      {{"dorinfo1.def", "door.sys", "chain.txt"}, DropFileKind::dorinfo, 1},
      // The node of any DORINFOn.DEF, as BBS packages name them: 10 is 0, 11 on are letters.
      {{"DORINFO2.DEF"}, DropFileKind::dorinfo, 2},
      {{"/srv/bbs/node3/dorinfo3.def"}, DropFileKind::dorinfo, 3},
      {{"DORINFO0.DEF"}, DropFileKind::dorinfo, 10},
      {{"dorinfoa.def"}, DropFileKind::dorinfo, 11},
      {{"DORINFOC.DEF"}, DropFileKind::dorinfo, 13},
      {{"DORINFO3.DEF", "DORINFO1.DEF"}, DropFileKind::dorinfo, 1},
      {{"DORINFO3.DEF", "DORINFO4.DEF"}, DropFileKind::dorinfo, 3},
      {{"DORINFO.DEF"}, DropFileKind::none},
      {{"DORINFO12.DEF"}, DropFileKind::none},
      {{"DORINFO-.DEF"}, DropFileKind::none},
      {{"DOOR32.SYS"}, DropFileKind::door32},
      {{"door32.sys", "door.sys", "dorinfo1.def"}, DropFileKind::door32},
      {{"DOORSYS"}, DropFileKind::none},
      // Only the argument's own name counts: not a directory of its path, not a name inside
      // another.
      {{"xDOOR.SYSx"}, DropFileKind::none},
      {{"/srv/x/DOOR.SYS.old/CHAIN.TXT"}, DropFileKind::chainTxt},
      {{"/srv/DOOR32.SYS/node1/door.sys"}, DropFileKind::doorSys},
  };
  for (const auto& c : cases) {
    std::string name = c.arguments.empty() ? std::string("nothing") : c.arguments[0];
    caller::DropFileChoice choice = caller::chooseDropFile(c.arguments);
    EXPECT_EQ(choice.kind, c.kind) << name;
    EXPECT_EQ(choice.node, c.kind == DropFileKind::dorinfo ? c.dorinfoNode : 0) << name;
    EXPECT_EQ(choice.name.empty(), c.kind == DropFileKind::none) << name;
  }
}

TEST(StartUp, OptionsStandApartFromTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    bool stdio, raw, telnet;
    std::string connect, commandLine, error;
  } cases[] = {
      {{"DOOR.SYS"}, false, false, false, "", "DOOR.SYS", ""},
      {{"--stdio", "DOOR.SYS"}, true, false, false, "", "DOOR.SYS", ""},
      {{"--raw", "--stdio", "door32.sys"}, true, true, false, "", "door32.sys", ""},
      {{"--connect", "127.0.0.1:4001", "DOOR.SYS"}, false, false, false, "127.0.0.1:4001", "DOOR.SYS", ""},
      {{"--connect=[::1]:4001", "--telnet", "CHAIN.TXT"}, false, false, true, "[::1]:4001", "CHAIN.TXT", ""},
      {{"/sbbs/node3/DOOR.SYS", "-tkw", "Lib"}, false, false, false, "", "/sbbs/node3/DOOR.SYS -tkw Lib", ""},
      {{"-TKW LIB", "c:\\bbs\\dorinfo3.def"}, false, false, false, "", "-TKW LIB c:\\bbs\\dorinfo3.def", ""},
      // A mistyped set-up never plays at the console while the caller waits.
      {{"FOO.TXT"}, false, false, false, "", "FOO.TXT", "\"FOO.TXT\" is neither an option nor a drop file the door reads (DOOR32.SYS, DOOR.SYS, CHAIN.TXT, DORINFOn.DEF)"},
      {{"DOOR.SY"}, false, false, false, "", "DOOR.SY", "\"DOOR.SY\" is neither an option nor a drop file the door reads (DOOR32.SYS, DOOR.SYS, CHAIN.TXT, DORINFOn.DEF)"},
      {{"DOOR.SYS", "extra"}, false, false, false, "", "DOOR.SYS extra", "\"extra\" is neither an option nor a drop file the door reads (DOOR32.SYS, DOOR.SYS, CHAIN.TXT, DORINFOn.DEF)"},
      {{"node3", "-TKW", "LIB", "now"}, false, false, false, "", "node3 -TKW LIB now", ""},  // the banner ends it
      {{"-TKW"}, false, false, false, "", "-TKW", "\"-TKW\" is neither an option nor a drop file the door reads (DOOR32.SYS, DOOR.SYS, CHAIN.TXT, DORINFOn.DEF)"},
      {{"xDOOR.SYS"}, false, false, false, "", "xDOOR.SYS", "\"xDOOR.SYS\" is neither an option nor a drop file the door reads (DOOR32.SYS, DOOR.SYS, CHAIN.TXT, DORINFOn.DEF)"},
      {{"--connect", "4001", "DOOR.SYS"}, false, false, false, "4001", "DOOR.SYS", "--connect 4001 is no HOST:PORT, nor a socket's path (one with a /)"},
      {{"--connect=bbs:telnet", "DOOR.SYS"}, false, false, false, "bbs:telnet", "DOOR.SYS", "--connect bbs:telnet is no HOST:PORT, nor a socket's path (one with a /)"},
      {{"--connect=:4001"}, false, false, false, ":4001", "", "--connect :4001 is no HOST:PORT, nor a socket's path (one with a /)"},
      {{"--connect=bbs:70000"}, false, false, false, "bbs:70000", "", "--connect bbs:70000 is no HOST:PORT, nor a socket's path (one with a /)"},
      {{"--connect"}, false, false, false, "", "", "--connect wants HOST:PORT, or the path of a Unix-domain socket"},
      {{"--connect", "/run/bbs/node1.sock", "DOOR.SYS"}, false, false, false, "/run/bbs/node1.sock", "DOOR.SYS", ""},
      {{"--connect=./node1.sock"}, false, false, false, "./node1.sock", "", ""},
      {{"-h"}, false, false, false, "", "", ""},
      {{"--stdoi", "DOOR.SYS"}, false, false, false, "", "DOOR.SYS", "unknown option --stdoi"},
      {{"--stdio", "--connect", "h:1"}, true, false, false, "h:1", "", "--stdio and --connect name two lines"},
      {{"--raw", "--telnet"}, false, true, true, "", "", "--raw and --telnet contradict each other"},
  };
  for (const auto& c : cases) {
    DoorOptions o = parseOptions(c.args);
    std::string name = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(o.stdio, c.stdio) << name;
    EXPECT_EQ(o.raw, c.raw) << name;
    EXPECT_EQ(o.telnet, c.telnet) << name;
    EXPECT_EQ(o.connect, c.connect) << name;
    EXPECT_EQ(o.commandLine, c.commandLine) << name;
    EXPECT_EQ(o.error, c.error) << name;
    EXPECT_EQ(o.help, name == "-h") << name;
  }
}

TEST(StartUp, TheSysopsLimitsAndTheCallersCharacterSet) {
  struct Case {
    std::vector<std::string> args;
    double idle;
    bool timeLimit, utf8;
    bool error;
    double lockWait = 0;
  } cases[] = {
      {{"--idle", "5", "DOOR.SYS"}, 5, false, false, false},
      {{"--idle=0.5", "--time-limit", "--utf8"}, 0.5, true, true, false},
      {{"--utf8", "--cp437"}, 0, false, false, false},  // the last one counts
      {{"--idle", "0.02"}, 1.0 / 60, false, false, false},  // whole seconds: 1.2 is 1
      {{"--idle", "0.01"}, 1.0 / 60, false, false, false},  // 0.6 seconds: 1
      {{"--idle", "0.001"}, 0, false, false, true},         // 0.06 seconds: none at all
      {{"--idle", "1e-9"}, 0, false, false, true},
      {{"--idle", "0"}, 0, false, false, true},
      {{"--idle", "-3"}, 0, false, false, true},
      {{"--idle", "ten"}, 0, false, false, true},
      {{"--idle", "5m"}, 0, false, false, true},
      {{"--idle"}, 0, false, false, true},
      {{"--lock-wait", "90", "DOOR.SYS"}, 0, false, false, false, 90},
      {{"--lock-wait=2.5"}, 0, false, false, false, 2.5},
      {{"--lock-wait", "0"}, 0, false, false, true},
      {{"--lock-wait", "601"}, 0, false, false, true},
      {{"--lock-wait", "30s"}, 0, false, false, true},
      {{"--lock-wait"}, 0, false, false, true},
  };
  for (const auto& c : cases) {
    DoorOptions o = parseOptions(c.args);
    std::string name = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(o.idleMinutes, c.idle) << name;
    EXPECT_EQ(o.timeLimit, c.timeLimit) << name;
    EXPECT_EQ(o.utf8, c.utf8) << name;
    EXPECT_EQ(o.lockWaitSeconds, c.lockWait) << name;
    EXPECT_EQ(!o.error.empty(), c.error) << name << ": " << o.error;
  }
}

TEST(StartUp, LocalModeDefaults) {
  resetDoorInfo();
  takeDropFile(caller::DropFileChoice{});
  deriveSettings();
  const DoorInfo& d = doorInfo;
  EXPECT_EQ(d.openSpeed, 0);
  EXPECT_EQ(d.localMode, kTrue);
  EXPECT_EQ(d.ansiCapable, kTrue);
  EXPECT_EQ(d.userName.view(), "Mr. SysOp" + std::string(21, ' '));
  EXPECT_EQ(d.secondsLeft, 3600);
  EXPECT_EQ(d.bbsName.view(), "Harbor Station" + std::string(26, ' '));
  EXPECT_EQ(d.userRealName.view(), std::string(40, '\0'));
  EXPECT_EQ(d.sysopName.view(), std::string(40, '\0'));
  EXPECT_EQ(d.comPort, 2);
  EXPECT_EQ(d.serialPort, 2);
  EXPECT_EQ(d.ansiEnabled, kTrue);
  EXPECT_EQ(d.flowControl, 0);
  EXPECT_EQ(d.doorTitle, "VORTEX KEEP ARENA!!!");
  EXPECT_EQ(d.directScreen, kTrue);
  EXPECT_EQ(d.statusLineOn, kTrue);
  EXPECT_EQ(d.fossilMode, 0);
  EXPECT_EQ(d.parity, 0);
  EXPECT_EQ(d.dataBits, 8);
  EXPECT_EQ(d.portIrq, 0);
  EXPECT_EQ(d.errorMessage, "");
  EXPECT_EQ(d.pausePromptText, "\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0");
  EXPECT_EQ(d.pausePromptText.size(), 21u);
}

// What the start-up derives from the caller fields that a drop-file reader left.
TEST(StartUp, DerivedLinkSettings) {
  using caller::DropFileKind;
  struct Case {
    const char* name;
    DropFileKind kind;
    int32_t connectSpeed, portSpeed;
    int16_t comPort, ansiCapable;
    int32_t openSpeed;
    Flag localMode;
    int16_t flowControl, serialPort;
  } cases[] = {
      {"door.sys fast port", DropFileKind::doorSys, 38400, 115200, 1, -1, 115200, 0, 3, 1},
      {"chain.txt at 2400", DropFileKind::chainTxt, 2400, 2400, 2, 1, 2400, 0, 0, 2},
      {"chain.txt at 2401", DropFileKind::chainTxt, 2400, 2401, 2, 1, 2401, 0, 3, 2},
      {"local caller, fast port", DropFileKind::doorSys, 0, 9600, 0, 0, 0, kTrue, 3, 2},
      {"chain.txt local", DropFileKind::chainTxt, 0, 0, 0, 0, 0, kTrue, 0, 2},
      {"dorinfo at 9600", DropFileKind::dorinfo, 9600, 0, 1, -1, 9600, 0, 0, 1},
      {"dorinfo local", DropFileKind::dorinfo, 0, 0, 0, 0, 0, kTrue, 0, 2},
      {"dorinfo ignores a port speed", DropFileKind::dorinfo, 2400, 57600, 3, 0, 2400, 0, 0, 3},
      {"negative port speed", DropFileKind::doorSys, 300, -5, 4, 0, -5, 0, 0, 4},
  };
  for (const auto& c : cases) {
    resetDoorInfo();
    caller::DropFileContents says;
    says.connectSpeed = c.connectSpeed;
    says.portSpeed = c.portSpeed;
    says.comPort = c.comPort;
    says.ansiCapable = c.ansiCapable;
    caller::fillDoorInfo(says, caller::linkStartFor(c.kind, says));
    deriveSettings();
    EXPECT_EQ(doorInfo.openSpeed, c.openSpeed) << c.name;
    EXPECT_EQ(doorInfo.localMode, c.localMode) << c.name;
    EXPECT_EQ(doorInfo.flowControl, c.flowControl) << c.name;
    EXPECT_EQ(doorInfo.serialPort, c.serialPort) << c.name;
    EXPECT_EQ(doorInfo.comPort, c.serialPort) << c.name;
    EXPECT_EQ(doorInfo.ansiEnabled, c.ansiCapable) << c.name;
  }
}

}  // namespace
}  // namespace vk::game
