#include "items/files.h"

#include "platform/file.h"

namespace vk::items {

using platform::File;
using platform::OpenMode;

bool fileHasData(std::string_view name) {
  // Looked at, never created: an empty one is cleared away, the BBS convention for empty drop
  // files.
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
