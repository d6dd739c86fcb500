#include "caller/status_line.h"

#include "caller/door_info.h"
#include "common/number.h"
#include "common/text.h"
#include "platform/console/console.h"

namespace vk::caller {

namespace {
constexpr std::string_view kSeparator = " \xB3 ";  // a blank, the box-drawing vertical, a blank
}  // namespace

std::string statusInformation() {
  std::string info(common::trimTrailingBlanks(doorInfo.userName.view()));
  info += kSeparator;
  if (doorInfo.connectSpeed != 0) {
    info += common::numberText(doorInfo.connectSpeed) + " Baud";
  } else {
    info += "(LOCAL)";
  }
  info += kSeparator;
  // The quotient keeps its low 16 bits, as a signed 16-bit value.
  auto minutes = static_cast<int16_t>(static_cast<uint16_t>(doorInfo.secondsLeft / 60));
  info += common::numberText(minutes) + " Min.";
  info += kSeparator;
  return info;
}

void drawStatusLine() {
  if (!isTrue(doorInfo.directScreen) || !isTrue(doorInfo.statusLineOn)) return;
  int row = platform::cursorRow(), column = platform::cursorColumn();
  std::string info = statusInformation();
  if (info.size() > 80) info.resize(80);
  if (doorInfo.doorTitle.size() + info.size() > 80) doorInfo.doorTitle.resize(80 - info.size());
  std::string line(80, ' ');
  line.replace(80 - doorInfo.doorTitle.size(), doorInfo.doorTitle.size(), doorInfo.doorTitle);
  line.replace(0, info.size(), info);
  platform::setTextRegion(1, 25);
  platform::setColour(doorInfo.statusForeground, doorInfo.statusBackground);
  platform::setCursor(25, 1);
  platform::writeText(line);
  platform::setTextRegion(1, 24);
  platform::setCursor(row, column);
  platform::setColour(7, 0);
}

void clearStatusLine() {
  int row = platform::cursorRow(), column = platform::cursorColumn();
  platform::setTextRegion(1, 25);
  platform::setColour(7, 0);
  platform::setCursor(25, 1);
  platform::writeText(std::string(80, '\0'));
  platform::setCursor(row, column);
}

}  // namespace vk::caller
