// What tests see of the local console beyond its operations: the screen model, keys typed in
// for the sysop, the tones, a clock at a fixed time.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/console/console.h"

namespace vk::platform {

/// The local screen as the door has drawn it.
const ScreenModel& screen();
/// A fresh model and an empty key queue; the terminal is left alone.
void resetConsole();
/// Keys that pollLocalKey hands out before any from the terminal, one key per call (a zero
/// byte takes the byte after it along, as an extended key).
void queueLocalKeys(std::string_view keys);
/// How many tones were asked for, and the last one's frequency.
int tonesPlayed();
int lastToneFrequency();
/// Fixes the clock at `when` (nullopt: the system clock again).
void pinClock(std::optional<std::chrono::system_clock::time_point> when);

}  // namespace vk::platform
