// The presence test for the files the door reads.
#pragma once

#include <string_view>

namespace vk::items {

/// True when a file of that name exists and holds at least one byte. A file that exists but is
/// empty is deleted (where the directory lets it) and answers false; a missing one is looked
/// for without being created. Never fails.
bool fileHasData(std::string_view name);

/// The same, looking only: an empty file is left where it is, a missing one is not created.
bool fileHasDataLookingOnly(std::string_view name);

}  // namespace vk::items
