// The door's one kind of failure.
//
// Every failure a routine does not handle itself is raised as a `Failure` and travels, abandoning
// all work in progress, to the start-up's error trap, which ends the door without a message.
// Nothing else catches it. Ending the door is a different path (`exitDoor`) that never throws, so
// no handler of failures can swallow the end.
#pragma once

#include <stdexcept>
#include <string>

namespace vk {

enum class FailureKind {
  fileNotFound,     // a file that must exist does not
  readPastEnd,      // an item or a line was asked for after the end of the data
  overflow,         // a number does not fit its field
  notANumber,       // a line that must hold a number holds something else
  badFileName,      // a name that cannot be opened as a file at all
  fileNotWritable,  // a file that cannot be created, written or closed
  fileNotReadable,  // a file that exists but cannot be read
  badArgument,      // a routine was handed a value outside what it accepts
};

/// A failure raised to the error trap. `what()` names the cause for tests and debugging; it is
/// never shown to the caller or the sysop.
class Failure : public std::runtime_error {
 public:
  Failure(FailureKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  FailureKind kind() const { return kind_; }

 private:
  FailureKind kind_;
};

}  // namespace vk
