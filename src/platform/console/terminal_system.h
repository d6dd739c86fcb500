// What the sysop's terminal needs of the operating system: the terminal on standard output and
// its keyboard. The drawing itself (terminal.cc) is the same on every system.
#pragma once

#include <cstddef>
#include <string_view>

namespace vk::platform::terminal::system {

/// True when standard output is a terminal.
bool outputIsTerminal();
/// True when standard input is a terminal's keyboard.
bool inputIsTerminal();
/// Takes the terminal for the door: output that never blocks, and the keyboard, when standard
/// input is a terminal too, with keys at once, no echo, Ctrl-S, Ctrl-Q, Ctrl-V and Ctrl-Z as plain
/// keys, and Ctrl-C and Ctrl-\ still signalling. True when keys come from that keyboard.
bool take();
/// The terminal's rows and columns; false when it cannot tell.
bool size(int& rows, int& columns);
/// Hands the terminal what it takes now of `bytes`: how many it took, 0 when it takes nothing
/// just now, -1 when it has gone.
long write(std::string_view bytes);
/// Waits up to `millis` for the terminal to take output again.
void waitWritable(int millis);
/// Reads the keys that wait, without waiting: how many bytes, or -1 when the keyboard's terminal
/// has hung up (no key comes from it again). Once a look found none (this one, a wait's,
/// keysWithin's), the keyboard is asked again only after a wait reports it or the system's
/// coarse clock moves on.
long readKeys(char* buffer, size_t capacity);
/// True when keys arrive within `millis`.
bool keysWithin(int millis);
/// What a wait just found on the keyboard: keys (or a hang-up) when `reported`, else none.
void noteKeyboardWait(bool reported);
/// Puts the keyboard's modes back as they were and lets go of the terminal.
void giveBack();
/// The descriptors the door's one wait watches: the keyboard, and the terminal's output.
int inputFd();
int outputFd();

}  // namespace vk::platform::terminal::system
