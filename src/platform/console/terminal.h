// The sysop's terminal: shows the screen model's cells as Unicode glyphs in their colours and
// decodes the local keyboard. Used by the console only.
//
// The door draws on the terminal's normal screen (never the alternate one), so that its last
// screen stays in sight after it ends, with the shell's prompt below. Model row 25, the status
// line, is always on the terminal's last row: a terminal of 24 rows leaves out row 24, which the
// door's screens keep free. A terminal smaller than that shows what fits and a notice on its last
// row. Output to the terminal never blocks the door: what the terminal does not take at once
// waits, and the latest screen follows when it takes output again.
#pragma once

#include <string>

#include "platform/console/screen_model.h"

namespace vk::platform::terminal {

enum class StartResult {
  shown,              // the terminal shows the model from now on
  noTerminal,         // standard output is no terminal
  unknownType,        // a terminal of a type the terminal database does not know
  cannotPlaceCursor,  // a terminal that cannot place the cursor (TERM=dumb)
  noDatabase,         // a terminal, but the terminal database's library is not installed
};

/// Takes over the terminal on standard output, with the keyboard on standard input when that is
/// a terminal too (keys at once, no echo, Ctrl-S, Ctrl-Q and Ctrl-Z as plain keys; Ctrl-C and
/// Ctrl-\ still signal). Leaves everything alone unless the result is `shown`.
StartResult start();
/// What start() would find, looking only: nothing is taken or sent.
StartResult look();
/// Sends what changed since the last draw (all of it after a resize) and places the cursor; when
/// the terminal has not yet taken the last draw, only tries to send that.
void draw(ScreenModel& model);
/// The next key as the console hands keys out; empty when none.
std::string readKey();
void bell();
/// Leaves the model's last state in sight on the normal screen, the cursor on the line below it,
/// and the terminal's modes as they were. Waits a moment at most for a terminal that takes no
/// output. Safe to call again, and when never started.
void stop(ScreenModel& model);
/// The descriptor local keys arrive on, -1 when there is no local keyboard.
int inputFd();
/// What a wait just found on that descriptor: keys (or a hang-up) when `reported`, else none;
/// readKey does not ask the keyboard again until a wait reports it or the coarse clock moves on.
void noteKeyboardWait(bool reported);
/// The terminal's descriptor while output for it waits, -1 otherwise.
int outputWaitingFd();
/// True once after the terminal hung up while the door ran, with no hang-up signal (it was not
/// the door's controlling terminal): from then on nothing is drawn or read there, as headless.
bool takeHangUp();

}  // namespace vk::platform::terminal
