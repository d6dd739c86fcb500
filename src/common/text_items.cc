#include "common/text_items.h"

#include "common/failure.h"
#include "common/number.h"

namespace vk::common {

using platform::File;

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

std::string readTextItem(File& file) {
  beginItem(file);
  std::string item;
  if (peekData(file) == '"') {
    file.readByte();
    for (int b = peekData(file); b != kEnd && b != '"'; b = peekData(file)) {
      if (b != 0) item += static_cast<char>(b);
      file.readByte();
    }
    if (peekData(file) == '"') file.readByte();
    finishItem(file);
    return item;
  }
  for (int b = peekData(file); b != kEnd && b != ',' && b != '\r'; b = peekData(file)) {
    if (b != 0) item += static_cast<char>(b);
    file.readByte();
  }
  while (!item.empty() && item.back() == ' ') item.pop_back();
  takeSeparator(file);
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
  std::string line(text);
  line += "\r\n";
  file.write(line);
}

void writeNumberItem(File& file, int32_t value) {
  std::string line = value < 0 ? "-" : " ";
  line += numberText(value);
  line += " \r\n";
  file.write(line);
}

}  // namespace vk::common
