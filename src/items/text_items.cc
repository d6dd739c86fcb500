#include "items/text_items.h"

#include "common/failure.h"
#include "common/number.h"

#include <algorithm>
#include <string>

namespace vk::items {

using platform::File;
using common::numberText;
using common::roundToInt16;
using common::roundToInt32;
using common::scanDecimal;

namespace {

constexpr int kEnd = -1;
constexpr int kCtrlZ = 26;

// The next byte of data, with lone line feeds passed over and a byte 26 seen as the end. A line
// feed right after a CR is taken together with the CR, so any line feed met here stands alone.
int peekData(File& file) {
  for (;;) {
    int b = file.peekByte();
    if (b == '\n') {
      file.readByte();
      continue;
    }
    if (b == kCtrlZ) return kEnd;
    return b;
  }
}

void skipBlanksAndTabs(File& file) {
  for (int b = peekData(file); b == ' ' || b == '\t'; b = peekData(file)) file.readByte();
}

void takeLineEnd(File& file) {
  file.readByte();  // the CR
  if (file.peekByte() == '\n') file.readByte();
}

// Uses up the comma or the line end that ends an item, when one comes next.
void takeSeparator(File& file) {
  int b = peekData(file);
  if (b == ',') {
    file.readByte();
  } else if (b == '\r') {
    takeLineEnd(file);
  }
}

// After an item that ended on its own (a closing quote, a blank after a number): blanks, then at
// most one separator. Anything else is left for the next item.
void finishItem(File& file) {
  skipBlanksAndTabs(file);
  takeSeparator(file);
}

void beginItem(File& file) {
  skipBlanksAndTabs(file);
  if (peekData(file) == kEnd) {
    throw Failure(FailureKind::readPastEnd,
                  FailurePlace::describe("ends before its next item", "the data ends before an item"));
  }
}

}  // namespace

bool readTextItemPiece(File& file, ItemPieces& state, std::string& piece, size_t inputBytes) {
  piece.clear();
  if (!state.begun) {
    beginItem(file);
    state.begun = true;
    if (peekData(file) == '"') {
      file.readByte();
      state.quoted = true;
    }
  }
  for (size_t read = 0; read < inputBytes && piece.size() < inputBytes;) {
    int b = file.peekByte();
    if (b == '\n') {  // a lone line feed: passed over
      file.readByte();
      ++read;
      continue;
    }
    if (b == kCtrlZ) b = kEnd;
    if (state.quoted) {
      if (b == kEnd || b == '"') {
        if (b == '"') file.readByte();
        finishItem(file);
        return false;
      }
      file.readByte();
      ++read;
      if (b != 0) piece += static_cast<char>(b);
      continue;
    }
    if (b == kEnd || b == ',' || b == '\r') {
      state.heldBlanks = 0;  // the item's trailing blanks
      takeSeparator(file);
      return false;
    }
    if (b == ' ' || b == 0) {
      file.readByte();
      ++read;
      if (b == ' ') ++state.heldBlanks;
      continue;
    }
    // A byte of the item: the blanks held before it were the item's too.
    if (state.heldBlanks > 0) {
      uint64_t n = std::min<uint64_t>(state.heldBlanks, inputBytes - piece.size());
      piece.append(static_cast<size_t>(n), ' ');
      state.heldBlanks -= n;
      if (state.heldBlanks > 0) return true;  // the byte comes after the rest of them
      if (piece.size() >= inputBytes) return true;
    }
    file.readByte();
    ++read;
    piece += static_cast<char>(b);
  }
  return true;
}

std::string readTextItem(File& file, size_t maxLength) {
  ItemPieces state;
  std::string item, piece;
  bool more = true;
  while (more) {
    more = readTextItemPiece(file, state, piece, 4096);
    item += piece;
    if (item.size() > maxLength) {
      throw Failure(FailureKind::tooLong,
                    FailurePlace::describe("holds an item longer than " + std::to_string(maxLength) + " bytes",
                                           "an item is longer than " + std::to_string(maxLength) + " bytes"));
    }
  }
  return item;
}

int32_t readNumberItem(File& file, int width) {
  if (width != 16 && width != 32) throw Failure(FailureKind::badArgument, "item width");
  beginItem(file);
  std::string text;
  int b = peekData(file);
  for (; b != kEnd && b != ' ' && b != ',' && b != '\r'; b = peekData(file)) {
    if (b != 0) text += static_cast<char>(b);
    file.readByte();
  }
  if (b == ' ') {
    finishItem(file);
  } else {
    takeSeparator(file);
  }
  double value = 0.0;
  scanDecimal(text, value);
  return width == 16 ? roundToInt16(value) : roundToInt32(value);
}

bool atEndOfData(File& file) { return peekData(file) == kEnd; }

bool onlyBlanksLeft(File& file) {
  skipBlanksAndTabs(file);
  return peekData(file) == kEnd;
}

void writeTextItem(File& file, std::string_view text) {
  // A text that begins with a blank or a tab, or ends with a blank, reads back as it is only
  // between double quotes (it came from between them).
  bool quoted = !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ');
  std::string line;
  if (quoted) line += '"';
  line += text;
  if (quoted) line += '"';
  line += "\r\n";
  file.write(line);
}

void writeNumberItem(File& file, int32_t value) {
  std::string line = value < 0 ? "-" : " ";
  line += numberText(value);
  line += " \r\n";
  file.write(line);
}

}  // namespace vk::items
