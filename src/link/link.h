// Link start-up and shutdown: the one way out of the door.
#pragma once

namespace vk::link {

/// Ends the door: closes every open file, restores the local screen and ends the program with
/// exit status 0. Callable from anywhere; never returns and never throws, whatever fails on the
/// way.
[[noreturn]] void exitDoor();

}  // namespace vk::link
