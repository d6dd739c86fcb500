// The door's one kind of failure.
//
// Every failure a routine does not handle itself is raised as a `Failure` and travels, abandoning
// all work in progress, to the start-up's error trap, which shows its reason on the local screen,
// writes it to the debug log and ends the door. Nothing else catches it. Ending the door is a
// different path (`exitDoor`) that never throws, so no handler of failures can swallow the end.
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
  fileLocked,       // a file another program kept locked for longer than the door waits
  fileNotReadable,  // a file that exists but cannot be read
  badArgument,      // a routine was handed a value outside what it accepts
  tooLong,          // a line or an item longer than any the door reads
  dropFileMissing,  // the drop file is not there: "NAME not found Error!"
  dropFileEmpty,    // the drop file is empty, and was removed: "NAME not found Error!" too
};

/// A failure raised to the error trap. `what()` is its reason as the sysop reads it: the file
/// and what is wrong with it ("node3.def ends before line 6"). Never shown to the caller.
class Failure : public std::runtime_error {
 public:
  Failure(FailureKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  FailureKind kind() const { return kind_; }

 private:
  FailureKind kind_;
};

/// Names the place that is being read ("DOOR.SYS line 29") while it lives, for the routines that
/// raise failures without knowing which file they work on (a number too large for its field).
/// Places nest; the innermost one counts. One thread of control.
class FailurePlace {
 public:
  explicit FailurePlace(std::string place);
  ~FailurePlace();
  FailurePlace(const FailurePlace&) = delete;
  FailurePlace& operator=(const FailurePlace&) = delete;

  /// `phrase` after the innermost place ("DOOR.SYS line 29 holds ..."), or `alone` when no
  /// place is named.
  static std::string describe(const std::string& phrase, const std::string& alone);

 private:
  std::string place_;
  FailurePlace* outer_;
};

}  // namespace vk
