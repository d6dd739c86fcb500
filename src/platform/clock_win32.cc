#include "platform/clock.h"

#include <windows.h>

#include <time.h>

namespace vk::platform {

namespace {

// The tick count when the door first asked: the door's milliseconds count from there, so that
// they fit a long (32 bits on Windows) for as long as any visit lasts.
ULONGLONG firstTick() {
  static const ULONGLONG first = GetTickCount64();
  return first;
}

}  // namespace

long coarseMillis() { return static_cast<long>(GetTickCount64() - firstTick()); }

std::tm localTimeOf(std::time_t when) {
  std::tm tm{};
  localtime_s(&tm, &when);
  return tm;
}

}  // namespace vk::platform
