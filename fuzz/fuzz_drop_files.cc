// Each drop-file reader, and the character record reader, on arbitrary files: the first byte
// picks which.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "caller/door_info.h"
#include "caller/drop_file_readers.h"
#include "common/failure.h"
#include "game/character_record.h"

namespace {
bool entered = [] {
  char dir[] = "/tmp/vkarena-fuzz-XXXXXX";
  return mkdtemp(dir) && chdir(dir) == 0;
}();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty file ends the door through the debug log, which is its own test's business.
  if (size < 2 || !entered) return 0;
  const char* names[] = {"DOOR.SYS", "CHAIN.TXT", "DORINFO1.DEF", "node3.def"};
  int which = data[0] % 4;
  {
    std::ofstream out(names[which], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
  }
  vk::caller::resetDoorInfo();
  try {
    switch (which) {
      case 0: vk::caller::readDoorSys(); break;
      case 1: vk::caller::readChainTxt(); break;
      case 2: vk::caller::readDorinfo(1); break;
      case 3: vk::game::readCharacterRecord(names[3]); break;
    }
  } catch (const vk::Failure&) {
  }
  return 0;
}
