// The status line: row 25 of the local screen shows the caller, the speed or "(LOCAL)", the
// minutes allowed and the door's title. It is the sysop's alone; nothing of it goes to the
// caller.
#pragma once

#include <string>

namespace vk::caller {

/// The information text: the name without its trailing blanks, the speed ("9600 Baud") or
/// "(LOCAL)", and the minutes ("15 Min."), each followed by the separator " │ ".
std::string statusInformation();

/// Draws the status line on row 25 in the status colours and keeps row 25 out of the text region
/// (rows 1 to 24) from then on; the cursor goes back where it was and the colour becomes 7 on 0.
/// A title that does not fit beside the information is cut, for good. Nothing happens unless
/// both directScreen and statusLineOn are set.
void drawStatusLine();

/// Blanks row 25 and gives it back to the text region (rows 1 to 25), colour 7 on 0.
void clearStatusLine();

}  // namespace vk::caller
