// What a failing operation says, for tests that check the reason.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/failure.h"

namespace nimbrel::test {

// The reason of the Failure that `action` throws, or nothing when it throws none.
inline std::optional<std::string> FailureReason(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return std::nullopt;
}

}  // namespace nimbrel::test
