/*
 * Turns a text file of 25 lines into a CharacterRecord and back, and finds that file's name
 * through node.dat. Reading gathers the raw lines first and then converts each by its position;
 * writing puts the fields out in the same order, so both sequences must change together. A reward
 * is added inside the update callback to a record read afresh there, not to one the caller read
 * earlier. Bad content is raised as Failure, with the file's name or line number in the message.
 */
#include "game/character_record.h"

#include <vector>

#include "common/failure.h"
#include "common/number.h"
#include "items/text_items.h"
#include "platform/file.h"

namespace vk::game {

using platform::File;
using platform::OpenMode;

namespace {

constexpr int kLines = 25;

// The next line of an item file: up to its CR (the LF after it taken along), lone LFs and
// bytes of code 0 left out, a byte 26 ending the data. False at the end of the data. Raises
// Failure(tooLong) for a line longer than any item the door reads.
bool readLine(File& f, std::string& line) {
  line.clear();
  int b = f.peekByte();
  // Only a CR ends a line: "\r\n\r\n" gives two empty lines, "\n\n" gives none, and "a\nb\r" comes
  // out as "ab".
  while (b == '\n') {
    f.readByte();
    b = f.peekByte();
  }
  // Byte 26 is peeked at and not consumed, so every further call stops here again. A last line
  // without a CR still counts: "abc" at the end of the data is returned, and the call after it
  // gives false.
  if (b < 0 || b == 26) return false;
  for (b = f.readByte(); b >= 0 && b != 26; b = f.readByte()) {
    if (b == '\r') {
      if (f.peekByte() == '\n') f.readByte();
      return true;
    }
    if (b != '\n' && b != 0) line += static_cast<char>(b);
    // Checked after every byte, so a file without any CR is refused early instead of being
    // gathered whole in memory.
    if (line.size() > items::kLongestItem) {
      throw Failure(FailureKind::tooLong,
                    FailurePlace::describe("holds a line longer than " +
                                               std::to_string(items::kLongestItem) + " bytes",
                                           "a line is too long"));
    }
    if (f.peekByte() == 26) break;
  }
  return true;
}

// Drops tabs only at the front; numberLine strips trailing ones itself.
std::string_view trimmed(std::string_view s) {
  size_t start = s.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  s.remove_prefix(start);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A text line as one item: leading blanks and tabs and trailing blanks dropped, commas kept; a
// line that opens with a double quote holds what stands up to the next one.
std::string textLine(std::string_view line) {
  std::string_view t = trimmed(line);
  if (!t.empty() && t[0] == '"') {
    t.remove_prefix(1);
    // Without a closing quote, find gives npos and the rest of the line is taken. Blanks inside
    // the quotes stay.
    return std::string(t.substr(0, t.find('"')));
  }
  return std::string(t);
}

// An empty line is settled as 0 before parsing, since it would not parse as a number. The line
// number serves only the failure messages.
int32_t numberLine(std::string_view name, std::string_view line, int width, int lineNumber) {
  std::string_view t = trimmed(line);
  while (!t.empty() && (t.back() == '\t' || t.back() == ' ')) t.remove_suffix(1);
  if (t.empty()) return 0;
  std::string place = std::string(name) + " line " + std::to_string(lineNumber);
  double value = 0.0;
  if (!common::parseDecimal(t, value)) {
    throw Failure(FailureKind::notANumber, place + " holds no number");
  }
  FailurePlace where(place);
  return width == 16 ? common::roundToInt16(value) : common::roundToInt32(value);
}

}  // namespace

std::string findRecordFile() {
  File f = File::open("node.dat", OpenMode::read);
  // Must come before the item is read: a file of blanks is an error, while an item that is present
  // but empty selects the default name below.
  if (items::onlyBlanksLeft(f)) throw Failure(FailureKind::readPastEnd, "node.dat is empty");
  FailurePlace where("node.dat");
  std::string name = items::readTextItem(f);  // refused above 64 KiB
  f.close();
  return name.empty() ? "node3.def" : name;
}

CharacterRecord readCharacterRecord(std::string_view name) {
  File f = File::open(name, OpenMode::read);
  std::vector<std::string> lines(kLines);
  FailurePlace where{std::string(name)};
  for (int i = 0; i < kLines; ++i) {
    if (!readLine(f, lines[static_cast<size_t>(i)])) {
      throw Failure(FailureKind::readPastEnd,
                    std::string(name) + " ends before line " + std::to_string(i + 1));
    }
  }
  f.close();
  // These helpers take line numbers counted from 1, hence the n - 1.
  auto text = [&](int n) { return textLine(lines[static_cast<size_t>(n - 1)]); };
  auto n16 = [&](int n) {
    // The value has already been through roundToInt16, so the cast loses nothing.
    return static_cast<int16_t>(numberLine(name, lines[static_cast<size_t>(n - 1)], 16, n));
  };
  auto n32 = [&](int n) { return numberLine(name, lines[static_cast<size_t>(n - 1)], 32, n); };
  CharacterRecord r;
  r.item01 = text(1);
  r.item02 = n32(2);
  r.item03 = text(3);
  r.item04 = n16(4);
  r.item05 = n16(5);
  r.hitPoints = n16(6);
  r.item07 = n16(7);
  r.item08 = n16(8);
  r.item09 = n32(9);
  r.rewardTotal = n32(10);
  r.item11 = n32(11);
  r.item12 = n16(12);
  r.item13 = n16(13);
  r.item14 = n16(14);
  r.item15 = n16(15);
  r.item16 = text(16);
  r.item17 = n16(17);
  r.item18 = text(18);
  r.item19 = n16(19);
  r.item20 = text(20);
  r.item21 = text(21);
  r.item22 = text(22);
  r.item23 = n16(23);
  r.item24 = n16(24);
  r.item25 = text(25);
  return r;
}

void checkRecordWritable(std::string_view name) { platform::checkReplaceable(name); }

namespace {

// The record in the item file's writing form.
std::string recordText(const CharacterRecord& r) {
  File f = File::inMemory();
  using items::writeNumberItem;
  using items::writeTextItem;
  writeTextItem(f, r.item01);
  writeNumberItem(f, r.item02);
  writeTextItem(f, r.item03);
  writeNumberItem(f, r.item04);
  writeNumberItem(f, r.item05);
  writeNumberItem(f, r.hitPoints);
  writeNumberItem(f, r.item07);
  writeNumberItem(f, r.item08);
  writeNumberItem(f, r.item09);
  writeNumberItem(f, r.rewardTotal);
  writeNumberItem(f, r.item11);
  writeNumberItem(f, r.item12);
  writeNumberItem(f, r.item13);
  writeNumberItem(f, r.item14);
  writeNumberItem(f, r.item15);
  writeTextItem(f, r.item16);
  writeNumberItem(f, r.item17);
  writeTextItem(f, r.item18);
  writeNumberItem(f, r.item19);
  writeTextItem(f, r.item20);
  writeTextItem(f, r.item21);
  writeTextItem(f, r.item22);
  writeNumberItem(f, r.item23);
  writeNumberItem(f, r.item24);
  writeTextItem(f, r.item25);
  return f.writtenText();
}

// Sums in 64 bits and clamps: 2147480000 plus 2000000000 is 4147480000, which becomes 2147483647
// instead of wrapping to a negative total.
int32_t saturatingAdd(int32_t a, int64_t b) {
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

}  // namespace

void writeCharacterRecord(std::string_view name, const CharacterRecord& r) {
  // The whole text first; then it goes to the file in one piece.
  platform::replaceWholeFile(name, recordText(r));
}

void addReward(std::string_view name, int64_t reward, const platform::LockWait& whileLocked, long maxWaitMillis) {
  try {
    platform::updateWholeFile(
        name,
        [name, reward] {
          // Every field but the total is written as it stands in the file now. A reward of 0 still
          // rewrites the record.
          CharacterRecord now = readCharacterRecord(name);
          now.rewardTotal = saturatingAdd(now.rewardTotal, reward);
          return recordText(now);
        },
        whileLocked, maxWaitMillis);
  } catch (const Failure& f) {
    std::string lost = reward == 0 ? "the record was not written back"
                                   : "the reward of " + std::to_string(reward) + " was not written";
    // Keeps the original kind, so callers can still tell failures apart, and extends only the
    // text.
    throw Failure(f.kind(), std::string(f.what()) + ": " + lost);
  }
}

}  // namespace vk::game
