#include "items/files.h"

#include "platform/file.h"

namespace vk::items {

using platform::File;
using platform::OpenMode;

bool fileHasData(std::string_view name) {
  // Opening for reading and writing creates a missing file, which the length test then finds
  // empty and deletes again: the BBS convention of clearing away empty drop files.
  if (auto f = File::tryOpen(name, OpenMode::readWrite)) {
    bool hasData = f->length() >= 1;
    f->close();
    if (!hasData) platform::deleteFile(name);
    return hasData;
  }
  auto f = File::tryOpen(name, OpenMode::read);
  if (!f) return false;
  bool hasData = f->length() >= 1;
  f->close();
  if (!hasData) platform::deleteFile(name);
  return hasData;
}

bool fileHasDataLookingOnly(std::string_view name) {
  auto f = File::tryOpen(name, OpenMode::read);
  if (!f) return false;
  bool hasData = f->length() >= 1;
  f->close();
  return hasData;
}

}  // namespace vk::items
