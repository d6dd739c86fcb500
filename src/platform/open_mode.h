// How a file is opened: for the door's files and for what each system does for them.
#pragma once

namespace vk::platform {

enum class OpenMode {
  read,       // existing file, read only
  write,      // created, or emptied when it exists
  append,     // created when missing, written at its end
  readWrite,  // created when missing, left as it is otherwise
};

}  // namespace vk::platform
