#include "caller/drop_file.h"

#include "common/failure.h"
#include "common/number.h"
#include "platform/file.h"

namespace vk::caller {

namespace {
// More than any field of a drop file needs (the longest is a 40-character name; a number of
// 250 digits is as much too large for its field as a longer one).
constexpr size_t kLongestDropFileLine = 256;
}  // namespace

std::vector<std::string> readDropFileLines(const DropFileSource& source, int count, int atLeast) {
  const std::string& path = source.path;
  const std::string& name = source.name;
  // Only a plain file is a drop file: a FIFO, a device or a directory of that name is none.
  if (!platform::isPlainFile(path)) throw Failure(FailureKind::dropFileMissing, name + " not found Error!");
  // One that is there but cannot be read says why (too many open files, no permission).
  platform::File f = platform::File::open(path, platform::OpenMode::read);
  if (f.length() == 0) {
    f.close();
    if (!source.lookOnly) platform::deleteFile(path);
    throw Failure(FailureKind::dropFileEmpty, name + " not found Error!");
  }
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (f.peekByte() < 0) {
      if (i >= atLeast) break;
      throw Failure(FailureKind::readPastEnd, name + " ends before line " + std::to_string(i + 1));
    }
    // Only what a field can hold is kept: the rest of a long line is passed over.
    std::string line;
    for (int b = f.readByte(); b >= 0; b = f.readByte()) {
      if (b == '\n') break;
      if (b == '\r') {
        if (f.peekByte() == '\n') f.readByte();
        break;
      }
      if (line.size() < kLongestDropFileLine) {
        line += static_cast<char>(b);
      } else {
        f.skipToEither('\r', '\n');
      }
    }
    // A byte-order mark before the first line, as some Windows packages write one, is no part
    // of it.
    if (i == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    lines.push_back(std::move(line));
  }
  f.close();
  return lines;
}

int16_t lineNumber16(std::string_view line) {
  return common::roundToInt16(common::numberValue(line));
}

int16_t heldLineNumber16(std::string_view line) {
  double v = common::numberValue(line);
  if (!(v > -32768.0)) v = -32768.0;  // NaN too
  if (v > 32767.0) v = 32767.0;
  return common::roundToInt16(v);
}

int32_t lineNumber32(std::string_view line) {
  return common::roundToInt32(common::numberValue(line));
}

}  // namespace vk::caller
