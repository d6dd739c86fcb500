#include "platform/console/screen_model.h"

#include <algorithm>
#include <utility>

#include "common/colours.h"

namespace vk::platform {

namespace {

int clampTo(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

constexpr uint8_t kEsc = 27;

// One ESC [ sequence for the console device: its final byte and its first 16 parameters, each
// a number held at 9999 at most. An empty or missing parameter reads as 0.
struct DeviceSequence {
  static constexpr int kMaxParameters = 16;
  char final = 0;
  int count = 1;  // parameters, an empty one included ("5;" has two)
  int value[kMaxParameters] = {};
};

// Reads the sequence whose ESC [ stands just before `text`: digits and ";" up to the final byte
// (0x40 to 0x7E), passing over any other byte. Parameters past the 16th are dropped. Returns the
// length up to and including the final, or 0 when the text ends first.
size_t collectSequence(std::string_view text, DeviceSequence& seq) {
  constexpr int kMax = DeviceSequence::kMaxParameters;
  int k = 0;  // the parameter being read; kMax once past the last one kept
  for (size_t j = 0; j < text.size(); ++j) {
    char b = text[j];
    if (b >= '0' && b <= '9') {
      if (k < kMax) seq.value[k] = std::min(9999, seq.value[k] * 10 + (b - '0'));
      continue;
    }
    if (b == ';') {
      k = std::min(k + 1, kMax);
      continue;
    }
    if (b >= 0x40 && b <= 0x7E) {
      seq.final = b;
      seq.count = std::min(k + 1, kMax);
      return j + 1;
    }
  }
  return 0;
}

struct Colours {
  int fg, bg;
};

// The colours after an SGR sequence's parameters, taken in order from `colours`.
Colours graphicRendition(Colours colours, const DeviceSequence& seq) {
  int base = colours.fg & 7, bright = colours.fg & 8, blink = colours.fg & 16, bg = colours.bg;
  for (int k = 0; k < seq.count; ++k) {
    int p = seq.value[k];
    switch (p) {
      case 0:  // everything off: white on black
        base = 7, bright = 0, blink = 0, bg = 0;
        break;
      case 1:  // bold: the bright colours
        bright = 8;
        break;
      case 5:  // blink
        blink = 16;
        break;
      case 7:  // reverse
        std::swap(base, bg);
        break;
      case 8:  // concealed: the foreground as the background
        base = bg;
        break;
      default:
        if (p >= 30 && p <= 37) base = common::pcColour(p - 30);  // foreground
        if (p >= 40 && p <= 47) bg = common::pcColour(p - 40);    // background
        break;
    }
  }
  return Colours{base + bright + blink, bg};
}

}  // namespace

ScreenModel::ScreenModel() { markAllChanged(); }

void ScreenModel::setColour(int fg) { fg_ = fg & 31; }

void ScreenModel::setColour(int fg, int bg) {
  fg_ = fg & 31;
  bg_ = bg & 7;
}

void ScreenModel::setCursor(int row, int column) {
  row_ = clampTo(row, 1, kRows);
  column_ = clampTo(column, 1, kColumns);
}

void ScreenModel::setTextRegion(int top, int bottom) {
  top_ = clampTo(top, 1, kRows);
  bottom_ = clampTo(bottom, top_, kRows);
}

void ScreenModel::blankRow(int row) {
  for (Cell& c : cells_[row - 1]) c = Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  changed_ |= 1u << (row - 1);
}

void ScreenModel::clearScreen() {
  for (int r = 1; r <= kRows; ++r) blankRow(r);
  row_ = column_ = 1;
}

void ScreenModel::clearTextRegion() {
  for (int r = top_; r <= bottom_; ++r) blankRow(r);
  row_ = top_;
  column_ = 1;
}

void ScreenModel::moveRow(int from, int to) {
  if (from == to) return;
  cells_[to - 1] = cells_[from - 1];
  cells_[from - 1].fill(Cell{});
  changed_ |= (1u << (from - 1)) | (1u << (to - 1));
}

void ScreenModel::scrollRegion() {
  for (int r = top_; r < bottom_; ++r) cells_[r - 1] = cells_[r];
  for (int r = top_; r < bottom_; ++r) changed_ |= 1u << (r - 1);
  blankRow(bottom_);
}

// The cursor one row down within the text region, scrolling at its last row. A cursor below the
// region (on the status line's row) is brought back to the region's last row, so that running
// text never writes over what lies outside the region.
void ScreenModel::lineFeed() {
  if (row_ < bottom_) {
    ++row_;
    return;
  }
  scrollRegion();
  row_ = bottom_;
}

void ScreenModel::putChar(uint8_t ch) {
  if (column_ > kColumns) {
    column_ = 1;
    lineFeed();
  }
  // Code 0 shows as a blank cell.
  cells_[row_ - 1][column_ - 1] =
      Cell{ch == 0 ? uint8_t{' '} : ch, static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  changed_ |= 1u << (row_ - 1);
  ++column_;
}

void ScreenModel::writeText(std::string_view text) {
  for (char c : text) putChar(static_cast<uint8_t>(c));
}

void ScreenModel::writeLine(std::string_view text) {
  writeText(text);
  column_ = 1;
  lineFeed();
}

void ScreenModel::writeDevice(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<uint8_t>(text[i]);
    if (c == kEsc && i + 1 < text.size() && text[i + 1] == '[') {
      DeviceSequence seq;
      size_t length = collectSequence(text.substr(i + 2), seq);
      if (length == 0) return;  // cut off by the end of the text: dropped
      switch (seq.final) {
        case 'm': {  // SGR: select graphic rendition
          Colours colours = graphicRendition(Colours{fg_, bg_}, seq);
          setColour(colours.fg, colours.bg);
          break;
        }
        case 'H':  // CUP: cursor position; 0 or none is the first row or column
        case 'f':  // HVP: horizontal and vertical position, the same
          setCursor(seq.value[0], seq.value[1]);
          break;
        default:  // anything else is not the console device's business
          break;
      }
      i += 2 + length;
      continue;
    }
    switch (c) {
      case 8:  // BS: back one column, no further left than the first
        if (column_ > 1) column_ = std::min(column_ - 1, kColumns);
        break;
      case 10:  // LF: line feed
        lineFeed();
        break;
      case 13:  // CR: carriage return
        column_ = 1;
        break;
      default:
        putChar(c);
        break;
    }
    ++i;
  }
}

std::string ScreenModel::rowText(int row) const {
  std::string s;
  for (const Cell& c : cells_[row - 1]) s += static_cast<char>(c.ch);
  return s;
}

uint32_t ScreenModel::takeChangedRows() {
  uint32_t rows = changed_;
  changed_ = 0;
  return rows;
}

}  // namespace vk::platform
