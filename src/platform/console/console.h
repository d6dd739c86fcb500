// The local text console: the BBS machine's screen, keyboard, speaker and clock as the door
// uses them.
//
// The screen is a model of 25 rows by 80 cells (screen_model.h). When the door's standard output
// is a terminal that can place the cursor, the model is shown there (terminal.h), drawn lazily
// (when the door looks for a key, waits, or ends), never once per byte; otherwise the console runs
// headless and only keeps the model.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/screen_model.h"

namespace vk::platform {

// [SECTION] Screen
void setColour(int fg);
void setColour(int fg, int bg);
void setCursor(int row, int column);
void hideCursor();
int cursorRow();
int cursorColumn();
void setTextRegion(int top, int bottom);
void clearScreen();
void clearTextRegion();
void writeText(std::string_view text);
void writeLine(std::string_view text);
/// The console device: text with ANSI colour and cursor sequences, acted on by the console.
void writeConsoleDevice(std::string_view text);

// [SECTION] Keyboard, speaker, clock
/// The next key of the local keyboard without waiting: empty when none, one code page 437 byte
/// for a key with a character, or the byte 0 and the PC scan code for a key without one.
std::string pollLocalKey();
/// A tone on the local speaker; frequency in hertz, duration in clock ticks of 1/18.2 s. Never
/// holds the door up for longer than the duration.
void playTone(int frequency, float duration);
/// Seconds since midnight, local time, to the clock's tick of 1/18.2 s.
float secondsSinceMidnight();
/// "MM-DD-YYYY".
std::string dateText();
/// "HH:MM:SS", 24-hour clock, to the nearest second.
std::string timeText();

// [SECTION] The sysop's terminal
/// Shows the model on the sysop's terminal when standard output is one (and `useTerminal`);
/// otherwise headless. A terminal that cannot show a screen (TERM=dumb, a type the system does
/// not know) is named in one line on standard error, and the console runs headless.
void startConsole(bool useTerminal = true);
/// Draws what changed since the last refresh.
void refreshConsole();
/// Leaves the last screen in sight and puts the sysop's terminal back as it was (modes, cursor,
/// colours). Safe to call again.
void restoreTerminal();
/// The descriptor on which local keys arrive, or -1 when there is no local keyboard.
int localInputFd();
/// What a wait just found on that descriptor: keys (or a hang-up) when `reported`, else none.
/// pollLocalKey asks the keyboard again only once a wait reports it or the coarse clock moves on.
void noteLocalKeysWait(bool reported);
/// The sysop's terminal while it has not taken all that was drawn, or -1.
int localOutputWaitingFd();
/// True when a key can come from the local keyboard (a terminal, or keys queued by a test).
bool localKeyboardPresent();
/// True once after the sysop's terminal hung up while the door ran (closed without a signal):
/// the console runs headless from then on.
bool takeTerminalHangUp();
/// True when standard output is a terminal that cannot show the screen (its type unknown, or one
/// that cannot place the cursor): the sysop was told so at the start.
bool terminalCannotShowScreen();
/// Before the console starts, looking only: true when it would give local keys (a terminal the
/// door can draw on, with its keyboard on standard input). False otherwise, with `cannotShow`
/// true when a terminal is there but cannot show the screen.
bool localKeyboardWouldBePresent(bool& cannotShow);
bool localKeyWaiting();

}  // namespace vk::platform
