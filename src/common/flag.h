// Truth values as the door stores them.
#pragma once

#include <cstdint>

namespace vk {

/// 0 is false; the door stores -1 (all bits set) for true, and every test treats any nonzero
/// value as true, since a drop file may hand over 1.
using Flag = int16_t;
inline constexpr Flag kTrue = -1;
inline constexpr Flag kFalse = 0;
inline bool isTrue(Flag f) { return f != 0; }

}  // namespace vk
