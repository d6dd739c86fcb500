#include "screen/ansi_file.h"
#include "screen/ansi_file_testing.h"

#include <string>
#include <utility>

#include "caller/door_info.h"
#include "items/files.h"
#include "items/text_items.h"
#include "link/debug_log.h"
#include "link/keys.h"
#include "link/modem.h"
#include "platform/file.h"
#include "platform/installation.h"
#include "platform/stop.h"
#include "screen/ansi_render.h"
#include "screen/colour_output.h"

namespace vk::screen {

using caller::doorInfo;

namespace {

// Input bytes of a screen item taken at a time.
constexpr size_t kPieceBytes = 4096;

std::string& sharedDirectory() {
  static std::string dir = platform::installedScreenDirectory();
  return dir;
}

// An installed screen with data, looked at only: the shared directory is no node's to tidy.
bool sharedScreenHasData(const std::string& path) {
  auto f = platform::File::tryOpen(path, platform::OpenMode::read);
  if (!f) return false;
  bool hasData = f->length() >= 1;
  f->close();
  return hasData;
}

// The installed screen a node without its own takes: its path, or empty when there is no shared
// directory or no such screen with data there (nor for a name with a directory in it, which is
// the node's alone).
std::string installedScreen(std::string_view fileName) {
  const std::string& dir = sharedDirectory();
  if (dir.empty() || fileName.find('/') != std::string_view::npos) return {};
  std::string shared = platform::pathInDirectory(dir, fileName);
  return sharedScreenHasData(shared) ? shared : std::string();
}

}  // namespace

const std::string& sharedScreenDirectory() { return sharedDirectory(); }

void setSharedScreenDirForTesting(std::string directory) { sharedDirectory() = std::move(directory); }

std::string screenSource(std::string_view fileName) {
  if (items::fileHasDataLookingOnly(fileName)) return platform::resolveDosName(fileName);
  return installedScreen(fileName);
}

void showAnsiFile(std::string_view fileName, Flag stopOnBlank) {
  // The node's own screen first (a sysop may give one node its own art), else the shared one.
  std::string path(fileName);
  if (!items::fileHasData(fileName)) {
    std::string shared = installedScreen(fileName);
    if (shared.empty()) {
      writeColoured("\x03" "2" + std::string(fileName) + " \x03" "6NOT\x03" "2 Found!");
      link::ringBell();
      newLine();
      // The visit goes on without it; the sysop finds out which screen the node lacks.
      link::noteInDebugLog(std::string(fileName) + " not found, neither the node's own nor an installed one");
      return;
    }
    path = shared;
  }
  platform::File file = platform::File::open(path, platform::OpenMode::read);
  for (;;) {
    link::checkCarrier();
    std::string key = link::readKey();
    bool stop = stopOnBlank == kTrue && key == " ";
    // Blanks after the last item are no item: a file that ends in them ends here, rather than
    // failing the whole door on an item that never begins.
    if (stop || items::onlyBlanksLeft(file)) break;
    // The item goes out in pieces as it is read: one of any size costs no more memory than a
    // piece, and between pieces a hang-up or a stop is seen at once.
    items::ItemPieces state;
    std::string piece, whole;
    for (bool more = true; more;) {
      more = items::readTextItemPiece(file, state, piece, kPieceBytes);
      if (isTrue(doorInfo.directScreen)) {
        link::sendToModem(piece);
        renderAnsiPiece(piece, !more);
      } else if (whole.size() < items::kLongestItem) {
        whole += piece;  // the console device takes a whole item
      }
      if (more) {
        link::checkCarrier();
        platform::serviceStop();
      }
    }
    if (!isTrue(doorInfo.directScreen)) writeColouredToConsoleDevice(whole);
  }
  file.close();
}

}  // namespace vk::screen
