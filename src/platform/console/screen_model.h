// The local screen as the door sees it: 25 rows of 80 cells, the cursor, the current colours and
// the text region. Everything the door shows locally is a change to this model; the sysop's
// terminal only ever draws its cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vk::platform {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

struct Cell {
  uint8_t ch = ' ';  // code page 437
  uint8_t fg = 7;    // 0 to 15, plus 16 for blinking
  uint8_t bg = 0;    // 0 to 7
  bool operator==(const Cell&) const = default;
};

class ScreenModel {
 public:
  ScreenModel();

  // Colours for later writing: foreground 0 to 31 (16 adds blinking), background 0 to 7.
  void setColour(int fg);
  void setColour(int fg, int bg);
  int foreground() const { return fg_; }
  int background() const { return bg_; }

  /// Moves the cursor; rows are kept to 1..25 and columns to 1..80.
  void setCursor(int row, int column);
  int cursorRow() const { return row_; }
  /// The cursor's column: 81 right after the 80th column of a row was written, until the next
  /// character moves it on to the next row.
  int cursorColumn() const { return column_; }
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }
  bool cursorVisible() const { return cursorVisible_; }

  /// The rows in which text scrolls. The cursor stays where it is.
  void setTextRegion(int top, int bottom);
  int regionTop() const { return top_; }
  int regionBottom() const { return bottom_; }

  /// Every cell blank in the current colours, the cursor at row 1, column 1.
  void clearScreen();
  /// The same for the text region only; the cursor to its first row.
  void clearTextRegion();
  /// Row `to` takes the cells of row `from`, which is left blank (white on black).
  void moveRow(int from, int to);

  /// The characters at the cursor in the current colours. After column 80 writing continues on
  /// the next row; a row merely filled does not scroll, and the region scrolls only when text
  /// runs on past the end of its last row.
  void writeText(std::string_view text);
  /// writeText, then the cursor to column 1 of the next row; on the last row of the region the
  /// region scrolls up one row instead.
  void writeLine(std::string_view text);

  /// Text for the console device: ESC [ ... m colours (0 reset, 1 bright, 5 blink, 7 reverse,
  /// 8 concealed, 30-37, 40-47), ESC [ row ; column H or f, and the characters 8, 10 and 13 act;
  /// every other byte is written as a cell. A sequence is understood within one call.
  void writeDevice(std::string_view text);

  const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  /// The characters of one row, for tests and diagnostics.
  std::string rowText(int row) const;

  /// Rows changed since the last call of takeChangedRows, as bits 0 (row 1) to 24 (row 25).
  uint32_t takeChangedRows();
  void markAllChanged() { changed_ = (1u << kRows) - 1; }

 private:
  void putChar(uint8_t ch);
  void lineFeed();
  void scrollRegion();
  void blankRow(int row);

  std::array<std::array<Cell, kColumns>, kRows> cells_;
  int row_ = 1, column_ = 1;
  int fg_ = 7, bg_ = 0;
  int top_ = 1, bottom_ = kRows;
  bool cursorVisible_ = true;
  uint32_t changed_ = 0;
};

}  // namespace vk::platform
