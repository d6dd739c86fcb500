// What the drop-file readers share: reading a drop file line by line, the conversions of
// its values, and the path for a drop file that is not there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk::caller {

/// The first `count` lines of the drop file `name` (found whatever its case). A line ends at a
/// CR, with the LF after it skipped, or at a lone LF, as drop files written on Linux end their
/// lines; the last line may also end at the end of the file. A file that is missing or empty (an
/// empty one is deleted) raises Failure(dropFileMissing) with "NAME not found Error!", which the
/// start-up shows and logs as it is; a file shorter than `count` lines raises
/// Failure(readPastEnd).
/// With `atLeast` below `count`, a file that ends after line `atLeast` or later reads too: the
/// lines it has come back, up to `count`.
std::vector<std::string> readDropFileLines(std::string_view name, int count, int atLeast);
inline std::vector<std::string> readDropFileLines(std::string_view name, int count) {
  return readDropFileLines(name, count, count);
}

/// Drop files are read from `directory` from now on (empty: the current directory, as without
/// --dir); names in it are still found in any case.
void readDropFilesFrom(std::string directory);
/// Where a drop file of that name is read: the name itself, or its path in that directory.
std::string dropFilePath(std::string_view name);

/// With `on`, drop files are only looked at: an empty one counts as missing but stays where it is
/// (the self-check reads them this way).
void lookAtDropFilesOnly(bool on);

/// The number at the start of a line, rounded half to even to 16 or 32 bits; 0 for a line that
/// holds no number. Raises Failure(overflow) for a number too large for the field.
int16_t lineNumber16(std::string_view line);
int32_t lineNumber32(std::string_view line);

/// The same for a field the door never reads (a count of downloads, a security level): a number
/// too large is held at the bounds of 16 bits, and the visit goes on.
int16_t heldLineNumber16(std::string_view line);

}  // namespace vk::caller
