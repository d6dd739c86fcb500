// Truth values as the door stores them.
#pragma once

#include <cstdint>

namespace vk {

/// 0 is false; the door stores -1 (all bits set) for true, and its tests of a flag (isTrue) treat
/// any nonzero value as true, since a drop file may hand over 1. One switch compares with -1
/// itself: showAnsiFile's stop on a blank, which only -1 turns on.
using Flag = int16_t;
inline constexpr Flag kTrue = -1;
inline constexpr Flag kFalse = 0;
inline bool isTrue(Flag f) { return f != 0; }

}  // namespace vk
