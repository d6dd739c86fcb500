// Stop requests: SIGTERM, SIGHUP and SIGINT end the door the orderly way.
//
// A signal only records the request and wakes any wait. The request is served at the next safe
// point (a key poll, a wait, a send), where the handler that the door registered runs: the
// door's exit, which restores the line and the terminal and ends with status 0.
#pragma once

namespace vk::platform {

/// Installs the handlers for SIGTERM, SIGHUP and SIGINT, and ignores SIGPIPE so that writing to
/// a line whose far end has gone never kills the door.
void installStopSignals();

/// The routine that serves a stop request; it is expected not to return.
void setStopHandler(void (*handler)());

/// Runs the stop handler if a stop was requested. Without a handler the program just ends.
void serviceStop();

bool stopRequested();

/// A descriptor that becomes readable when a stop is requested, for waits to include.
int stopWakeFd();

/// Forgets a request (for tests).
void clearStopRequest();

}  // namespace vk::platform
