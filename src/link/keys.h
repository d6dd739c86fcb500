// Key input from both keyboards: the sysop's and the caller's.
#pragma once

#include <string>

namespace vk::link {

/// The key waiting on either keyboard, without waiting: the local keyboard first, then (on a
/// modem line, when no local key waits) the modem. Empty when none; one byte for an ordinary key;
/// the zero byte and the scan code for an extended local key, or an arrow key from the modem.
std::string readKey();

/// The next byte from the modem as a one-byte text, or empty. Tests the carrier first. A
/// terminal's arrow key (ESC [ A to D, ESC O A to D) is one key, given as the local keyboard gives
/// it (the zero byte and the scan code of up, down, right, left); an ESC waits a few
/// milliseconds at most for the rest of such a sequence. Any other byte is a key of its own.
std::string readModemKey();

/// Limits a sysop may put on a visit, off by default: the visit ends when the caller has pressed
/// nothing for `idleMillis`, or when `timeMillis` have passed since now (0: no such limit). Both
/// are looked at whenever the door looks for a key; the end tells the caller "Your time in the
/// arena is up.", writes a line to the debug log and leaves the record as it was.
void limitVisit(long idleMillis, long timeMillis);

/// Where the last key that readKey returned came from.
enum class KeySource { none, local, modem };
KeySource lastKeySource();

/// Looks at the caller's line as a wait for a key does, without waiting: what the door sent goes
/// out, a hang-up or a stop ends the door here, and keys pressed meanwhile are dropped.
void lookAtTheLine();

/// Asks the caller's terminal which character set it speaks, before the first screen: at the
/// start of a line an é in UTF-8 (one column there, two in code page 437) and a cursor-position
/// request, then the line blanked again. True when the answer puts the cursor one column on;
/// false when more, or when no answer comes within `waitMillis` (then code page 437 it is). A
/// BBS that converts code page 437 to UTF-8 itself converts the probe too, and it reads as code
/// page 437, which that BBS then converts. The answer is no key; keys that come with it stay.
bool callerSpeaksUtf8(int waitMillis);

/// Waits for the next key from either keyboard, costing next to nothing while it waits. The
/// carrier is watched on every poll of the modem, so a caller who hangs up ends the door here.
std::string waitForKey();

}  // namespace vk::link
