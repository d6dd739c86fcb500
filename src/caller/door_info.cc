#include "caller/door_info.h"
#include "caller/door_info_testing.h"

namespace vk::caller {

DoorInfo doorInfo;

void resetDoorInfo() { doorInfo = DoorInfo{}; }

}  // namespace vk::caller
