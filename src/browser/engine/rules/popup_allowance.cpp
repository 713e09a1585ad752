/*
 * Tracks one chain's windows: the last click or key not yet spent, and the times of windows
 * counted within the last minute. A gesture request passes while the action is fresh; any other
 * passes only below kWindowsPerMinute.
 */
#include "browser/engine/rules/popup_allowance.h"

namespace nimbrel {

void PopupAllowance::UserActed(Clock::time_point now) {
  acted_ = now;
}

bool PopupAllowance::ByUser(bool gesture, Clock::time_point now) const {
  return gesture && acted_ && now - *acted_ <= kActionLasts;
}

void PopupAllowance::Forget(Clock::time_point now) {
  while (!counted_.empty() && now - counted_.front() >= std::chrono::minutes(1))
    counted_.pop_front();
}

bool PopupAllowance::MayOpen(bool gesture, Clock::time_point now) {
  Forget(now);
  return ByUser(gesture, now) || static_cast<int>(counted_.size()) < kWindowsPerMinute;
}

void PopupAllowance::Opened(bool gesture, Clock::time_point now) {
  if (ByUser(gesture, now)) {
    acted_.reset();
    return;
  }
  Forget(now);
  counted_.push_back(now);
}

}  // namespace nimbrel
