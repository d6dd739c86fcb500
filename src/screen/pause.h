// The pause prompt between screens.
#pragma once

namespace vk::screen {

/// The prompt the door falls back on when pausePromptText is empty.
extern const char* const kDefaultPausePrompt;

/// Shows pausePromptText centred on both screens, waits for any key from either keyboard (the
/// key itself is dropped), and blanks the prompt again so that the next output starts where it
/// began. Does not return when the caller hangs up meanwhile.
void pausePrompt();

}  // namespace vk::screen
