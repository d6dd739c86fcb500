#include "screen/pause.h"

#include "caller/door_info.h"
#include "common/text.h"
#include "link/keys.h"
#include "link/modem.h"
#include "platform/wait/wait.h"
#include "screen/colour_output.h"

namespace vk::screen {

using caller::doorInfo;

const char* const kDefaultPausePrompt =
    "\x03" "2Press <\x03" "6ANY KEY\x03" "2> To Continue\x03" "0";

void pausePrompt() {
  if (doorInfo.pausePromptText.empty()) doorInfo.pausePromptText = kDefaultPausePrompt;
  writeColoured("\x03" "0" + common::centreText(doorInfo.pausePromptText));
  while (link::checkCarrier()) {
    if (!link::readKey().empty()) break;
    platform::waitForInput();
  }
  std::string shown = common::centreText(common::stripColourCodes(doorInfo.pausePromptText));
  eraseBack(static_cast<int>(shown.size()));
}

}  // namespace vk::screen
