// ANSI screen files, shown on both screens.
#pragma once

#include <string>
#include <string_view>

#include "common/flag.h"

namespace vk::screen {

/// Sends the file to the caller item by item, each as it was read (without its line ends and
/// commas), and shows each item on the local screen through the ANSI interpreter. A key is
/// polled before every item; with `stopOnBlank` -1 a blank from either keyboard stops the
/// display, otherwise keys are thrown away. The file is the node's own, in the current
/// directory; when the node has none (an empty one is deleted), the one installed for every
/// node in the shared screen directory. Where neither has data: "NAME NOT Found!" on both
/// screens and a bell instead. Blanks and tabs at the very end of the data end the display like
/// the end of the data does.
void showAnsiFile(std::string_view fileName, Flag stopOnBlank);

/// Where showAnsiFile would take the screen from, looking only (nothing deleted): the node's own
/// file's name, the installed one's path, or empty when neither has data.
std::string screenSource(std::string_view fileName);

/// The directory the installed screens are taken from (share/vkarena of the installation).
const std::string& sharedScreenDirectory();

}  // namespace vk::screen
