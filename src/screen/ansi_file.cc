#include "screen/ansi_file.h"

#include <string>

#include "caller/door_info.h"
#include "common/files.h"
#include "common/text_items.h"
#include "link/keys.h"
#include "link/modem.h"
#include "platform/dos_file.h"
#include "screen/ansi_render.h"
#include "screen/colour_output.h"

namespace vk::screen {

using caller::doorInfo;

void showAnsiFile(std::string_view fileName, Flag stopOnBlank) {
  if (!common::fileHasData(fileName)) {
    writeColoured("\x03" "2" + std::string(fileName) + " \x03" "6NOT\x03" "2 Found!");
    link::ringBell();
    newLine();
    return;
  }
  platform::File file = platform::File::open(fileName, platform::OpenMode::read);
  for (;;) {
    link::checkCarrier();
    std::string key = link::readKey();
    bool stop = stopOnBlank == kTrue && key == " ";
    // Blanks after the last item are no item: a file that ends in them ends here, rather than
    // failing the whole door on an item that never begins.
    if (stop || common::onlyBlanksLeft(file)) break;
    std::string item = common::readTextItem(file);
    if (isTrue(doorInfo.directScreen)) {
      if (!isTrue(doorInfo.localMode)) link::sendToModem(item);
      renderAnsiLocally(item);
    } else {
      writeColouredToConsoleDevice(item);
    }
  }
  file.close();
}

}  // namespace vk::screen
