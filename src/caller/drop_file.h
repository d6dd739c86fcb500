// What the drop-file readers share: reading a drop file line by line, and the conversions of
// its values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk::caller {

/// Where a drop file is read: its name as the door reads and names it ("DOOR.SYS",
/// "DORINFO3.DEF"), the path it is read from, and whether it is only looked at.
struct DropFileSource {
  std::string name;
  std::string path;       // the name itself, or the name in the directory the command line gave
  bool lookOnly = false;  // an empty file counts as missing but stays where it is (the self-check)
};

/// The first `count` lines of the drop file (found whatever its case). A line ends at a CR, with
/// the LF after it skipped, or at a lone LF, as drop files written on Linux end their lines; the
/// last line may also end at the end of the file; a UTF-8 byte-order mark before the first line
/// is left out. A file that is missing raises Failure(dropFileMissing) with "NAME not found
/// Error!", which the start-up shows and logs as it is; an empty one is deleted (unless only
/// looked at) and raises Failure(dropFileEmpty) with the same words; one that is there but
/// cannot be read raises Failure(fileNotReadable) with the reason; a file shorter than `count`
/// lines raises Failure(readPastEnd).
/// With `atLeast` below `count`, a file that ends after line `atLeast` or later reads too: the
/// lines it has come back, up to `count`.
std::vector<std::string> readDropFileLines(const DropFileSource& source, int count, int atLeast);
inline std::vector<std::string> readDropFileLines(const DropFileSource& source, int count) {
  return readDropFileLines(source, count, count);
}

/// The number at the start of a line, rounded half to even to 16 or 32 bits; 0 for a line that
/// holds no number. Raises Failure(overflow) for a number too large for the field.
int16_t lineNumber16(std::string_view line);
int32_t lineNumber32(std::string_view line);

/// The same for a field the door never reads (a count of downloads, a security level): a number
/// too large is held at the bounds of 16 bits, and the visit goes on.
int16_t heldLineNumber16(std::string_view line);

}  // namespace vk::caller
