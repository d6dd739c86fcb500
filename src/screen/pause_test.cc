#include "screen/pause.h"

#include <gtest/gtest.h>

#include <string>

#include "caller/door_info.h"
#include "link/keys.h"
#include "platform/console/console_testing.h"
#include "platform/line/line.h"
#include "support/local_door.h"
#include "support/memory_line.h"

namespace vk::screen {
namespace {

using caller::doorInfo;
using link::readKey;
using vk::testing::LineInMemory;

TEST(PausePrompt, ShowsWaitsAndErases) {
  struct Case {
    const char* name;
    std::string promptText;
    size_t blanks;
    size_t erased;
    std::string shownAfter;
  } cases[] = {
      {"banner", "\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0", 29, 50,
       "\xB0\xB1\xB2\xDB Press A Key \xDB\xB2\xB1\xB0"},
      {"default", "", 26, 53, ""},
  };
  for (const auto& c : cases) {
    LineInMemory line;
    doorInfo.pausePromptText = c.promptText;
    line.send("z");  // pressed before the prompt: it ends the wait at once
    platform::setCursor(5, 1);
    pausePrompt();
    platform::flushLineOutput();
    std::string visible = c.promptText.empty()
                              ? "\x1b[0;1;33;40mPress <\x1b[0;1;5;31;40mANY KEY\x1b[0;1;33;40m> To "
                                "Continue\x1b[0m"
                              : c.promptText;
    std::string erase;
    for (size_t i = 0; i < c.erased; ++i) erase += "\b \b";
    EXPECT_EQ(line.take(), "\x1b[0m" + std::string(c.blanks, ' ') + visible + erase)
        << c.name;
    EXPECT_EQ(platform::screen().rowText(5), std::string(80, ' ')) << c.name;
    EXPECT_EQ(platform::cursorRow(), 5);
    EXPECT_EQ(platform::cursorColumn(), 1) << c.name;
    if (c.promptText.empty()) {
      EXPECT_EQ(doorInfo.pausePromptText, kDefaultPausePrompt);
    }
  }
}

TEST(PausePrompt, AnyKeyFromEitherKeyboard) {
  LineInMemory line;
  platform::queueLocalKeys(std::string("\0D", 2));  // F10 at the console
  pausePrompt();
  line.send(std::string(1, '\0'));  // a zero byte from the caller
  pausePrompt();
  EXPECT_EQ(readKey(), "");
}

}  // namespace
}  // namespace vk::screen
