// Link start-up and shutdown: opening the modem line, and the one way out of the door.
#pragma once

#include <cstdint>
#include <string_view>

namespace vk::link {

/// True for the nine speeds the link opens at: 300 to 115200 bit/s.
bool isAcceptedSpeed(int32_t speed);

/// Opens the modem line from the door info record, once, after the drop file was read. Ends
/// the door instead of returning for the credit-banner switch on the command line, an
/// unsupported speed, or a port that cannot be opened (each with a line in the debug log but
/// the banner). With an opening speed of 0 it only settles local mode.
void startLink();

/// The credit banner's one line.
std::string_view creditBanner();

/// Ends the door: closes the port when it is open, closes every file, hides the local cursor,
/// restores the sysop's terminal and ends the program with exit status 0. Callable from
/// anywhere; never returns and never throws, whatever fails on the way.
[[noreturn]] void exitDoor();

/// Serves a stop signal: a caller who hung up gets the carrier-dropped path; otherwise the door
/// just ends through exitDoor.
[[noreturn]] void stopDoor();

}  // namespace vk::link
