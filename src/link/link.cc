#include "link/link.h"

#include "caller/door_info.h"
#include "common/text.h"
#include "link/debug_log.h"
#include "link/modem.h"
#include "platform/console/console.h"
#include "platform/file.h"
#include "platform/program.h"
#include "platform/line/line.h"

namespace vk::link {

using caller::doorInfo;

namespace {
constexpr int32_t kSpeeds[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
}  // namespace

bool isAcceptedSpeed(int32_t speed) {
  for (int32_t s : kSpeeds) {
    if (s == speed) return true;
  }
  return false;
}

namespace {

// A line that cannot be used: "Error Initializing Port!", the reason under it in light red as
// for every failure, and the end through the debug log.
[[noreturn]] void endForTheLine(const std::string& reason, const std::string& logged) {
  platform::writeLine("");
  platform::writeLine("Error Initializing Port!");
  platform::setColour(12);
  platform::writeLine(reason);
  platform::setColour(7);
  tellSysop(reason);
  doorInfo.errorMessage = logged;
  writeDebugLog();
}

// After the line was opened: on, or the end with the reason when it could not be.
void openedOrEnd(const platform::LineOpenResult& opened) {
  if (!opened.ok) {
    // A line that never opened would leave the caller waiting on a door that waits for keys
    // that cannot come: end at once, and tell the sysop which device failed and why.
    std::string what = opened.device + " (" + opened.reason + ")";
    endForTheLine("the line cannot be opened: " + what, "Error Opening Port! " + what + "  ");
  }
  doorInfo.portOpen = true;
  doorInfo.localMode = kFalse;
  platform::setCarrierMode(1);
  platform::setCallerUtf8(doorInfo.line.utf8);
  platform::setCallerBlank255(doorInfo.line.blank255);
}

}  // namespace

std::string_view creditBanner() {
  return "vkarena line kit: serial line, ANSI colour and local screen for Linux BBS doors";
}

void startLink() {
  std::string commandLine = common::upperCaseAscii(platform::commandLine());
  size_t start = commandLine.find_first_not_of(' ');
  if (start != std::string::npos && commandLine.find("-TKW LIB", start) != std::string::npos) {
    platform::clearScreen();
    platform::writeLine("");
    platform::writeLine("");
    platform::writeLine(creditBanner());
    platform::closeAllFiles();
    exitDoor();
  }

  // A line the BBS handed down or the door connects to: open already, or no speed to set.
  if (doorInfo.line.kind != platform::LineKind::serialPort) {
    openedOrEnd(platform::openLine(doorInfo.line));
    return;
  }

  if (doorInfo.openSpeed == 0) {
    doorInfo.localMode = kTrue;
    return;
  }

  if (!isAcceptedSpeed(doorInfo.openSpeed)) {
    endForTheLine("the drop file's speed of " + std::to_string(doorInfo.openSpeed) +
                      " bit/s is none the serial line opens at (300 to 115200)",
                  "Invalid Baudrate Error!  ");
  }

  openedOrEnd(platform::openPort(doorInfo.serialPort, doorInfo.portIrq, doorInfo.dataBits,
                                 doorInfo.parity, doorInfo.openSpeed, doorInfo.flowControl,
                                 doorInfo.fossilMode));
}

void exitDoor() {
  // Each step is shielded from the others: a failure while ending must still end the door, with
  // status 0, and must not run the steps again.
  static bool ending = false;
  if (!ending) {
    ending = true;
    try {
      if (doorInfo.portOpen) platform::closePort();
    } catch (...) {
    }
    try {
      platform::closeAllFiles();
    } catch (...) {
    }
    try {
      platform::hideCursor();
    } catch (...) {
    }
  }
  platform::endProgram();  // puts the sysop's terminal back on the way
}

void stopDoor() {
  try {
    // A hang-up of the caller's terminal signals the door as it drops the line: the look that
    // tells the two apart is taken now, not one the clock's last tick still holds.
    if (!isTrue(doorInfo.localMode)) {
      platform::carrierLostNow();
      checkCarrier();
    }
  } catch (...) {
  }
  exitDoor();
}

}  // namespace vk::link
