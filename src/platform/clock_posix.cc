#include "platform/clock.h"

#include <time.h>

#include "platform/posix_extras.h"

namespace vk::platform {

long coarseMillis() { return extras::coarseMonotonicMillis(); }

std::tm localTimeOf(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  return tm;
}

}  // namespace vk::platform
