// The sysop's terminal through curses: draws the screen model's cells as Unicode glyphs in their
// colours and decodes keys. Used by the console only.
#pragma once

#include <string>

#include "platform/screen_model.h"

namespace vk::platform::terminal {

/// Takes over the terminal on standard output. False, leaving it alone, when standard output is
/// no terminal or curses cannot drive it.
bool start();
bool active();
/// Draws the changed rows of `model` and places the cursor.
void draw(ScreenModel& model);
/// The next key as the console hands keys out; empty when none.
std::string readKey();
void bell();
/// Restores the terminal. Safe to call again, and when never started.
void stop();
int inputFd();

}  // namespace vk::platform::terminal
