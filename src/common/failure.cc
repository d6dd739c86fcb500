#include "common/failure.h"

#include <utility>

namespace vk {

namespace {
FailurePlace* innermost = nullptr;
}  // namespace

FailurePlace::FailurePlace(std::string place) : place_(std::move(place)), outer_(innermost) {
  innermost = this;
}

FailurePlace::~FailurePlace() { innermost = outer_; }

std::string FailurePlace::describe(const std::string& phrase, const std::string& alone) {
  return innermost ? innermost->place_ + " " + phrase : alone;
}

}  // namespace vk
