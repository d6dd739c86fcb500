#include "link/pause.h"

#include "caller/door_info.h"
#include "common/text.h"
#include "link/keys.h"
#include "link/modem.h"
#include "platform/wait.h"
#include "screen/colour_output.h"

namespace vk::link {

using caller::doorInfo;

const char* const kDefaultPausePrompt =
    "\x03" "2Press <\x03" "6ANY KEY\x03" "2> To Continue\x03" "0";

void pausePrompt() {
  if (doorInfo.pausePromptText.empty()) doorInfo.pausePromptText = kDefaultPausePrompt;
  screen::writeColoured("\x03" "0" + common::centreText(doorInfo.pausePromptText));
  while (checkCarrier()) {
    if (!readKey().empty()) break;
    platform::waitForInput();
  }
  std::string shown = common::centreText(common::stripColourCodes(doorInfo.pausePromptText));
  screen::eraseBack(static_cast<int>(shown.size()));
}

}  // namespace vk::link
