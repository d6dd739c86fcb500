#include "caller/door_info.h"

namespace vk::caller {

DoorInfo doorInfo;

void resetDoorInfo() { doorInfo = DoorInfo{}; }

}  // namespace vk::caller
