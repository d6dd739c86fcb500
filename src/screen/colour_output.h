// Coloured text and cursor positioning on both screens at once: the caller's terminal over the
// modem, as text with ANSI sequences, and the local screen.
//
// Door texts carry colour codes: the byte 3 and one selector character, naming a colour pair.
// Output consumes both bytes; neither screen ever shows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vk::screen {

struct ColourPair {
  int16_t foreground;  // 0 to 15, plus 16 for blinking
  int16_t background;  // 0 to 7
};

/// The value a selector character stands for: its code minus 48, minus 7 more above 9.
int selectorValue(char selector);

/// The colour pair of a colour-code value; every value outside 1 to 36 is light grey on black.
ColourPair colourPairFor(int value);

/// The ANSI colour string for a pair, ESC [ body m; empty when colour is off or the pair is out
/// of range (foreground above 31, background above 7).
std::string colourString(int16_t foreground, int16_t background);

/// Text with colour codes to both screens, by the screen path or, when directScreen is false, by
/// the console-device path. No line end is added.
void writeColoured(std::string_view text);
/// The screen path: the local copy written at the cursor, colours set directly.
void writeColouredToScreen(std::string_view text);
/// The console-device path: the local copy written through the console device, colours as ANSI
/// colour strings.
void writeColouredToConsoleDevice(std::string_view text);
void applyColourCodeToScreen(int value);
void applyColourCodeToConsoleDevice(int value);

/// A line end on both screens.
void newLine();
/// Steps back over `count` characters on both screens and blanks them.
void eraseBack(int count);
/// Moves the cursor on both screens. With the status line shown, the local cursor never goes to
/// row 25: the text region scrolls up one row instead and the cursor goes to row 24.
void positionCursor(int16_t row, int16_t column);

/// The local half of a move to row 25 while the status line holds that row.
void applyRowTwentyFiveRule(int column);

}  // namespace vk::screen
