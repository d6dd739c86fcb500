#include "link/modem.h"

#include "caller/door_info.h"
#include "common/text.h"
#include "link/debug_log.h"
#include "link/link.h"
#include "platform/console/console.h"
#include "platform/file.h"
#include "platform/line/line.h"

namespace vk::link {

using caller::doorInfo;

bool checkCarrier() {
  if (isTrue(doorInfo.localMode)) return true;
  if (platform::carrierLost() == 0) return true;
  platform::setColour(12);
  platform::writeLine("");
  platform::writeLine(common::centreText("(**CARRIER DROPPED**)"));
  platform::setColour(7);
  platform::closeAllFiles();
  exitDoor();
}

void sendToModem(std::string_view text) {
  if (isTrue(doorInfo.localMode)) return;  // no caller on a line to send to
  // The driver takes the run with a carrier test before each byte; from a byte it did not take
  // on, the characters go one by one, which ends the door for a carrier lost or a line that
  // takes nothing.
  for (size_t i = platform::sendBytes(text); i < text.size(); ++i) sendCharToModem(text.substr(i, 1));
}

void sendCharToModem(std::string_view text) {
  checkCarrier();
  if (text.empty()) return;
  auto byte = static_cast<uint8_t>(text[0]);
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (platform::sendByte(byte) != 0) return;
  }
  // A send gives up when the carrier goes while it waits for the line: that is a caller who hung
  // up in the middle of the text, not a port that cannot write, and it ends the door as a lost
  // carrier does.
  checkCarrier();
  doorInfo.errorMessage = "Error Writing Character to Com Port.  ";
  platform::writeLine(doorInfo.errorMessage);
  tellSysop("the caller's line takes no more characters, though the caller is still on it");
  writeDebugLog();
}

void ringBell() { sendToModem("\x07"); }

}  // namespace vk::link
