#include "support/memory_line.h"

#include "caller/door_info.h"
#include "platform/line/line.h"
#include "support/local_door.h"

namespace vk::testing {

using caller::doorInfo;

LineInMemory::LineInMemory(int32_t speed) {
  setUpSerialCaller(speed);
  // As the link's start-up leaves a line it opened.
  platform::openMemoryLine(memory);
  doorInfo.portOpen = true;
  doorInfo.localMode = kFalse;
  platform::setCarrierMode(1);
}

LineInMemory::~LineInMemory() { tearDownDoor(); }

const std::string& LineInMemory::sent() {
  platform::flushLineOutput();
  return memory.sent;
}

std::string LineInMemory::take() {
  const std::string& all = sent();
  std::string fresh = all.substr(taken_);
  taken_ = all.size();
  return fresh;
}

}  // namespace vk::testing
