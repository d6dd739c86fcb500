// The caller's terminal's answer to a cursor-position request (ESC [ 6 n): ESC [ row ; column R,
// found among whatever else the caller sends meanwhile (keys, which stay keys).
#pragma once

#include <cstddef>
#include <string>

namespace vk::link {

struct CursorReport {
  bool found = false;
  int row = 0, column = 0;  // counted from 1
  size_t at = 0;            // where in the bytes it began
};

/// Takes the first whole report out of `bytes` and returns it; `bytes` keeps everything else, in
/// its order. Numbers of more than four digits, or none, make no report. Nothing found: `bytes`
/// as it was.
CursorReport takeCursorReport(std::string& bytes);

/// True when `bytes` ends in what may still become a report (ESC, ESC [, digits, a ;).
bool mayBecomeCursorReport(const std::string& bytes);

}  // namespace vk::link
