// Carrier watch and modem output: every character for the caller goes out here, each after a
// look at the carrier.
#pragma once

#include <string_view>

namespace vk::link {

/// True while the caller is on the line (always in local mode). When the carrier is gone it
/// shows "(**CARRIER DROPPED**)" centred in light red on the local screen only, closes every file
/// and ends the door; it does not return then.
bool checkCarrier();

/// Sends the text one character at a time, each with a carrier test first. Nothing in local mode.
void sendToModem(std::string_view text);

/// Sends the first character of the text on the modem line, trying the driver up to 100 times.
/// (A send the driver gave up on stays given up, a carrier lost with it: after the first try
/// that fails, the others fail the same way.) When the tries fail because the caller has hung
/// up, the door ends as for a lost carrier; when they fail with the carrier still there, it ends
/// through the debug log with "Error Writing Character to Com Port.  ".
void sendCharToModem(std::string_view text);

/// The bell character to the caller; never sounded locally.
void ringBell();

}  // namespace vk::link
