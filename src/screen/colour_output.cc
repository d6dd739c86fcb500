#include "screen/colour_output.h"

#include <charconv>
#include <cstdlib>

#include "caller/door_info.h"
#include "common/colours.h"
#include "common/number.h"
#include "common/text.h"
#include "link/modem.h"
#include "platform/console/console.h"

namespace vk::screen {

using caller::doorInfo;

namespace {

// Indexed by colour-code value, 0 to 36.
constexpr ColourPair kPairs[37] = {
    {7, 0},  {11, 0}, {14, 0}, {5, 0},  {15, 1}, {2, 0},  {28, 0}, {1, 0},  {15, 0}, {10, 0},
    {14, 1}, {13, 1}, {11, 1}, {7, 1},  {14, 2}, {15, 2}, {15, 3}, {14, 3}, {0, 3},  {15, 4},
    {14, 4}, {11, 4}, {10, 4}, {15, 5}, {14, 5}, {0, 5},  {0, 6},  {11, 6}, {14, 6}, {15, 6},
    {0, 7},  {1, 7},  {14, 7}, {15, 7}, {23, 0}, {30, 0}, {31, 0},
};

// The ANSI part that selects PC colour `pc` (0 to 7): "3" and its digit for the foreground, "4"
// and its digit for the background.
void appendColourPart(std::string& s, char ground, int pc) {
  s += ground;
  s += static_cast<char>('0' + common::ansiColour(pc));
}

// The two screens' halves of writing one piece of text.
enum class Path { screen, consoleDevice };

void writeLocal(Path path, std::string_view part) {
  if (path == Path::screen) {
    platform::writeText(part);
  } else {
    platform::writeConsoleDevice(part);
  }
}

void writeWithColourCodes(Path path, std::string_view text) {
  link::checkCarrier();
  for (;;) {
    size_t code = text.find(common::kColourCode);
    std::string_view part = text.substr(0, code);
    writeLocal(path, part);
    link::sendToModem(part);
    if (code == std::string_view::npos) return;
    if (code + 1 < text.size()) {
      int value = selectorValue(text[code + 1]);
      if (path == Path::screen) {
        applyColourCodeToScreen(value);
      } else {
        applyColourCodeToConsoleDevice(value);
      }
      text.remove_prefix(code + 2);
    } else {
      text = {};
    }
  }
}

}  // namespace

int selectorValue(char selector) {
  int value = static_cast<unsigned char>(selector) - 48;
  if (value > 9) value -= 7;
  return value;
}

ColourPair colourPairFor(int value) {
  if (value < 1 || value > 36) return kPairs[0];
  return kPairs[value];
}

std::string colourString(int16_t f, int16_t b) {
  if (!isTrue(doorInfo.ansiEnabled)) return {};
  if (f > 31 || b > 7) return {};
  int g = f;
  bool blink = false, bright = false;
  if (g - 16 >= 0) {
    g -= 16;
    blink = true;
  }
  if (g - 8 >= 0) {
    g -= 8;
    bright = true;
  }
  // Built in place: at most 14 characters, which a string holds without an allocation.
  std::string s = "\x1b[";
  if (f == 7 && b == 0) {
    s += '0';
  } else if (f == 0 && b == 0) {
    s += "0;8";
  } else if (f == 0 && b == 7) {
    s += "0;7";
  } else {
    s += "0;";
    if (bright) s += "1;";
    if (blink) s += "5;";
    if (g >= 0 && g <= 7) {
      appendColourPart(s, '3', g);
      s += ';';
    }
    if (b >= 0 && b <= 7) appendColourPart(s, '4', b);
  }
  s += 'm';
  return s;
}

void writeColoured(std::string_view text) {
  if (isTrue(doorInfo.directScreen)) {
    writeColouredToScreen(text);
  } else {
    writeColouredToConsoleDevice(text);
  }
}

void writeColouredToScreen(std::string_view text) { writeWithColourCodes(Path::screen, text); }

void writeColouredToConsoleDevice(std::string_view text) {
  writeWithColourCodes(Path::consoleDevice, text);
}

void applyColourCodeToScreen(int value) {
  if (!isTrue(doorInfo.ansiEnabled)) return;
  ColourPair pair = colourPairFor(value);
  link::sendToModem(colourString(pair.foreground, pair.background));
  platform::setColour(pair.foreground, pair.background);
}

void applyColourCodeToConsoleDevice(int value) {
  if (!isTrue(doorInfo.ansiEnabled)) return;
  ColourPair pair = colourPairFor(value);
  writeColouredToConsoleDevice(colourString(pair.foreground, pair.background));
}

void newLine() {
  if (isTrue(doorInfo.directScreen)) {
    platform::writeLine("");
    link::sendToModem("\r");
    link::sendToModem("\n");
    return;
  }
  writeColouredToConsoleDevice("\r");
  writeColouredToConsoleDevice("\n");
}

void eraseBack(int count) {
  for (int i = 0; i < count; ++i) {
    if (isTrue(doorInfo.directScreen)) {
      platform::setCursor(platform::cursorRow(), platform::cursorColumn() - 1);
      platform::writeText(" ");
      platform::setCursor(platform::cursorRow(), platform::cursorColumn() - 1);
      link::sendToModem("\b \b");
    } else {
      writeColouredToConsoleDevice("\b \b");
    }
  }
}

void applyRowTwentyFiveRule(int column) {
  platform::setCursor(24, 80);
  platform::writeLine("");
  platform::setCursor(24, column);
}

void positionCursor(int16_t row, int16_t column) {
  // ESC [ row ; column H, the numbers' digits without a sign, as numberText gives them.
  char text[16] = {'\x1b', '['};
  char* end = std::to_chars(text + 2, text + sizeof text, std::abs(static_cast<int32_t>(row))).ptr;
  *end++ = ';';
  end = std::to_chars(end, text + sizeof text, std::abs(static_cast<int32_t>(column))).ptr;
  *end++ = 'H';
  std::string_view sequence(text, static_cast<size_t>(end - text));
  link::sendToModem(sequence);
  if (!isTrue(doorInfo.directScreen)) {
    platform::writeConsoleDevice(sequence);
    return;
  }
  if (isTrue(doorInfo.statusLineOn) && row == 25) {
    applyRowTwentyFiveRule(column);
  } else {
    platform::setCursor(row, column);
  }
}

}  // namespace vk::screen
