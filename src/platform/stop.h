// Signals: stop requests and the sysop's terminal changing size.
//
// SIGTERM, SIGHUP, SIGINT and SIGQUIT request the door's end. A signal only records the request
// and wakes any wait. The request is served at the next safe point (a key poll, a wait, a send),
// where the handler that the door registered runs: the door's exit, which restores the line and
// the terminal and ends with status 0. The job-control signals never stop the door: a caller
// online must not be frozen by a key on the sysop's keyboard.
#pragma once

namespace vk::platform {

/// Installs the handlers for SIGTERM, SIGHUP, SIGINT, SIGQUIT and SIGWINCH (and unblocks them,
/// so that one sent while they were blocked is served), and ignores SIGPIPE (writing to a line
/// whose far end has gone never kills the door), SIGXFSZ (nor does a write past a limit on the
/// size of files: it fails with its reason) and SIGTSTP, SIGTTIN and SIGTTOU (nothing stops the
/// door). Safe to call again.
void installStopSignals();

/// The routine that serves a stop request; it is expected not to return.
void setStopHandler(void (*handler)());

/// Runs the stop handler if a stop was requested. Without a handler the program just ends.
void serviceStop();

bool stopRequested();


/// A descriptor that becomes readable when a signal arrives, for waits to include.
int stopWakeFd();
/// Empties that descriptor after a wait that found it readable; what the signals asked for stays
/// recorded.
void drainStopWake();

/// True once after the terminal changed size (SIGWINCH).
bool takeResizeRequest();

}  // namespace vk::platform
