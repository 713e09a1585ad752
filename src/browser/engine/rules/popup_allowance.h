// How many windows a chain of pages may open: a page, its reloads and later pages in the same
// window, and the pop-ups it opened and theirs. No page can fill the machine with windows.
#pragma once

#include <chrono>
#include <deque>
#include <optional>

namespace nimbrel {

class PopupAllowance {
 public:
  using Clock = std::chrono::steady_clock;
  // Windows a chain may open in a minute besides those the user's clicks and keys let it.
  static constexpr int kWindowsPerMinute = 20;
  // How long a click or key stays the user's reason for a window.
  static constexpr std::chrono::seconds kActionLasts{5};

  // The user clicked or pressed a key in a page of the chain: its next request for a window,
  // if WebKit says the user's action is behind it, opens one window whatever was counted.
  void UserActed(Clock::time_point now);
  // Whether a page of the chain may open a window now; `gesture`: WebKit says the user's click
  // or key is behind the request.
  bool MayOpen(bool gesture, Clock::time_point now);
  // A window was opened for a request MayOpen allowed: the action or the allowance is spent.
  void Opened(bool gesture, Clock::time_point now);

 private:
  bool ByUser(bool gesture, Clock::time_point now) const;
  void Forget(Clock::time_point now);

  std::optional<Clock::time_point> acted_;  // a click or key not spent on a window yet
  std::deque<Clock::time_point> counted_;   // windows counted in the last minute
};

}  // namespace nimbrel
