// What the door's POSIX files take from the system beyond POSIX. Each system gives it in a file
// of its own (posix_extras_linux.cc on Linux), so that another system adds that file and changes
// none of the others.
#pragma once

#include <vector>

namespace vk::platform::extras {

/// The poll events that report a socket's peer shutting its side down (Linux's POLLRDHUP); 0
/// where the system has none, and the read of the end notices it instead.
short peerShutdownEvents();

/// Hands memory that the door has freed back to the system, where the allocator keeps it.
void giveBackFreedMemory();

/// Milliseconds of a monotonic clock that costs no system call, a few milliseconds' resolution,
/// where the system has one; else of the monotonic clock.
long coarseMonotonicMillis();

/// A descriptor of the door's own on what descriptor `fd` is open on, opened with `flags` (and
/// close-on-exec, never blocking, no controlling terminal), so that not blocking on it leaves the
/// handed-down description's flags as they were; -1 where the system cannot give one.
int reopenDescriptor(int fd, int flags);

/// The descriptors open in the process, in ascending order.
std::vector<int> openDescriptors();

}  // namespace vk::platform::extras
