// The local ANSI interpreter: shows text written for the caller's terminal (colour and cursor
// sequences included) on the local screen, keeping row 25 for the status line.
#pragma once

#include <cstdint>
#include <string_view>

namespace vk::screen {

/// The interpreter's colour and cursor state, kept for the whole run: the colours and
/// positions of one screen file carry over into the next.
struct AnsiScreenState {
  int16_t ansiForeground = 0;  // 0 to 7, local colour numbers
  int16_t ansiBackground = 0;  // 0 to 7
  int16_t brightPart = 0;      // 8 while bold is on
  int16_t blinkPart = 0;       // 16 while blink is on
  int16_t targetRow = 0;       // the position last worked out by a move
  int16_t targetColumn = 0;
  int16_t savedRow = 0;        // stored by ESC [ s
  int16_t savedColumn = 0;
};

extern AnsiScreenState ansiScreenState;

/// Writes `text` on the local screen, acting on ESC [ ... sequences with the finals m (colour),
/// H and f (position), A to D (moves), s and u (save, restore), K (erase to the end of the
/// line), J (only ESC [2J: clear), p and h (ignored), and always ends with a line end. Any other
/// character between ESC [ and a final is part of the sequence. A sequence that the text ends
/// inside of is dropped.
void renderAnsiLocally(std::string_view text);

/// The same for a text (a screen file's item) that comes in pieces: renders `piece`, holding back
/// a sequence that is cut off at its end for the next piece; with `last`, ends the text as
/// renderAnsiLocally ends one. The pieces of a text together show exactly what the whole text
/// would, but that of a sequence longer than 1 KiB only the first KiB counts.
void renderAnsiPiece(std::string_view piece, bool last);

}  // namespace vk::screen
