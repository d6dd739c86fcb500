// What the line's core needs of each system: the open line's own part, which each system's file
// gives (line_posix.cc, line_win32.cc). Called only while a line is open.
#pragma once

#include <chrono>
#include <cstddef>

namespace vk::platform::lines::system {

/// True when a look without waiting finds the far end gone: the carrier-detect line low on a
/// device with modem lines, the far side closed or shut down.
bool farEndGone();

/// Reads what has come, without waiting: how many bytes, 0 when none have (or the system
/// refused the read for a passing reason), -1 when the far end has gone.
long readSome(char* into, size_t size);

/// Writes some of the bytes: how many, 0 when the line takes none just now, -1 when it has gone.
/// A system whose write waits for a held line itself waits until `deadline` at most.
long writeSome(const char* data, size_t size, std::chrono::steady_clock::time_point deadline);

/// What a wait for the line to take bytes again found.
enum class Waited { ready, gone, nothing };

/// Waits up to `millis` for the line to take bytes again, for the far end to go, or for a stop.
Waited waitToWrite(int millis);

/// True when a look that found nothing holds until the coarse clock moves on: a wait reports
/// whatever comes in the meantime.
bool emptyLooksHold();

/// The caller's terminal has been said to speak UTF-8 (`on`) or not.
void callerUtf8Changed(bool on);

/// Puts the device's settings back as the BBS had them and lets go of what the door opened.
void close();

}  // namespace vk::platform::lines::system
