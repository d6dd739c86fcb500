#include "platform/screen_model.h"

#include <algorithm>

#include "common/colours.h"

namespace vk::platform {

namespace {

int clampTo(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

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
  size_t i = 0;
  while (i < text.size()) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == 27 && i + 1 < text.size() && text[i + 1] == '[') {
      // Collect the parameters up to the final letter; a sequence cut off by the end of the
      // text is dropped.
      constexpr int kMaxParams = 16;
      int params[kMaxParams] = {};
      bool given[kMaxParams] = {};
      int count = 1;
      size_t j = i + 2;
      for (; j < text.size(); ++j) {
        char p = text[j];
        if (p >= '0' && p <= '9') {
          if (count <= kMaxParams) {
            params[count - 1] = std::min(9999, params[count - 1] * 10 + (p - '0'));
            given[count - 1] = true;
          }
        } else if (p == ';') {
          ++count;
        } else if (p >= 0x40 && p <= 0x7E) {
          break;
        }
      }
      if (j >= text.size()) return;
      count = std::min(count, kMaxParams);
      switch (text[j]) {
        case 'm': {  // SGR: select graphic rendition
          int base = fg_ & 7, bright = fg_ & 8, blink = fg_ & 16, bg = bg_;
          for (int k = 0; k < count; ++k) {
            int p = given[k] ? params[k] : 0;
            if (p == 0) {
              base = 7, bright = 0, blink = 0, bg = 0;
            } else if (p == 1) {
              bright = 8;
            } else if (p == 5) {
              blink = 16;
            } else if (p == 7) {
              std::swap(base, bg);
            } else if (p == 8) {
              base = bg;
            } else if (p >= 30 && p <= 37) {
              base = common::pcColour(p - 30);
            } else if (p >= 40 && p <= 47) {
              bg = common::pcColour(p - 40);
            }
          }
          setColour(base + bright + blink, bg);
          break;
        }
        case 'H':  // CUP: cursor position
        case 'f':  // HVP: the same
          setCursor(given[0] ? params[0] : 1, count > 1 && given[1] ? params[1] : 1);
          break;
        default:  // anything else is not the console device's business
          break;
      }
      i = j + 1;
      continue;
    }
    if (c == 8) {
      if (column_ > 1) column_ = std::min(column_ - 1, kColumns);
    } else if (c == 10) {
      lineFeed();
    } else if (c == 13) {
      column_ = 1;
    } else {
      putChar(c);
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
