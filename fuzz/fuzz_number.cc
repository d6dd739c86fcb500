// numberValue and the roundings on arbitrary text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/failure.h"
#include "common/number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  double v = vk::common::numberValue(text);
  if (std::isnan(v)) __builtin_trap();
  try {
    int16_t a = vk::common::roundToInt16(v);
    int32_t b = vk::common::roundToInt32(v);
    if (a != b) __builtin_trap();  // a value that fits 16 bits rounds alike at both widths
  } catch (const vk::Failure&) {
  }
  try {
    vk::common::wholePartToInt32(v);
  } catch (const vk::Failure&) {
  }
  double parsed = 0;
  vk::common::scanDecimal(text, parsed);
  return 0;
}
