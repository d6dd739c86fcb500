// The item reader on arbitrary bytes: the first byte picks the kinds of item to read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/failure.h"
#include "common/text_items.h"
#include "platform/dos_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t pattern = data[0];
  auto file = vk::platform::File::fromBytes(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  try {
    for (size_t i = 0; i <= size; ++i) {
      switch ((pattern >> (i % 4 * 2)) & 3) {
        case 0: vk::common::readTextItem(file); break;
        case 1: vk::common::readNumberItem(file, 16); break;
        case 2: vk::common::readNumberItem(file, 32); break;
        case 3: vk::common::onlyBlanksLeft(file); vk::common::atEndOfData(file); break;
      }
    }
  } catch (const vk::Failure&) {
  }
  return 0;
}
