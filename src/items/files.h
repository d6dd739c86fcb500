// The presence test for the files the door reads.
#pragma once

#include <string_view>

namespace vk::items {

/// True when a file of that name exists and holds at least one byte. A file that exists but is
/// empty is deleted and answers false, so after a false answer no file of that name is left
/// (a missing one is not created either). Where the file cannot be opened for writing (a
/// read-only file or directory) it is only looked at: true when it can be read and is not empty.
/// Never fails.
bool fileHasData(std::string_view name);

/// The same, looking only: an empty file is left where it is, a missing one is not created.
bool fileHasDataLookingOnly(std::string_view name);

}  // namespace vk::items
