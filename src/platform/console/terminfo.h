// What the sysop's terminal can do, from the system's terminal database (terminfo) for $TERM.
//
// The database's library (libtinfo, of ncurses) is loaded when the first terminal is looked up.
#pragma once

#include <string>

namespace vk::platform {

/// The capabilities the local screen uses, as strings ready to send (padding dropped). An empty
/// string is a capability the terminal does not have.
struct TerminalCaps {
  std::string clear;         // clear the screen, cursor home
  std::string resetColours;  // all attributes and colours off
  std::string bold, blink;
  std::string hideCursor, showCursor;
  std::string wrapOff, wrapOn;  // automatic margins off and on again
  int colours = 0;              // how many colours setForeground/setBackground know; 0 none
  bool autoMargins = false;     // writing the last column wraps
  bool lateWrap = false;        // ... but only when the next character comes (xterm's way)
};

enum class TerminalLookup {
  found,              // the terminal can show the screen
  unknownType,        // the database knows no terminal of that type (or TERM is unset)
  cannotPlaceCursor,  // a type without cursor addressing, TERM=dumb
  noDatabase,         // the database's library is not installed
};

/// Looks up $TERM for the terminal on standard output. Anything but `found` is a terminal that
/// cannot show a screen.
TerminalLookup loadTerminalCaps(TerminalCaps& caps);

/// The sequence that puts the cursor at `row`, `column` (counted from 1).
std::string cursorTo(int row, int column);
/// The sequences for a foreground or background colour in the terminal's numbering (0 to
/// colours-1); empty when it has none.
std::string setForeground(int colour);
std::string setBackground(int colour);

}  // namespace vk::platform
