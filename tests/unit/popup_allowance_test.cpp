// How many windows a chain of pages may open.
#include "browser/engine/rules/popup_allowance.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

using namespace std::chrono_literals;
using Clock = PopupAllowance::Clock;

// Asks for windows until one is refused; how many opened.
int OpenAll(PopupAllowance& allowance, bool gesture, Clock::time_point now, int asks = 100) {
  int opened = 0;
  for (int i = 0; i < asks && allowance.MayOpen(gesture, now); ++i) {
    allowance.Opened(gesture, now);
    ++opened;
  }
  return opened;
}

TEST(PopupAllowance, OneClickOpensOneWindowBesidesTheAllowance) {
  const Clock::time_point t0{};
  PopupAllowance allowance;
  allowance.UserActed(t0);
  // Fifty window.open calls in one click's handler, all with the user's gesture.
  EXPECT_EQ(OpenAll(allowance, true, t0 + 1ms, 50), 1 + PopupAllowance::kWindowsPerMinute);
  // A request without a gesture gets nothing until a minute has passed since the counted ones.
  EXPECT_FALSE(allowance.MayOpen(false, t0 + 59s));
  EXPECT_EQ(OpenAll(allowance, false, t0 + 61s), PopupAllowance::kWindowsPerMinute);
}

TEST(PopupAllowance, EachClickOrKeyLetsOneWindowThrough) {
  const Clock::time_point t0{};
  PopupAllowance allowance;
  EXPECT_EQ(OpenAll(allowance, false, t0), PopupAllowance::kWindowsPerMinute);
  for (int click = 1; click <= 3; ++click) {
    const Clock::time_point at = t0 + click * 1s;
    allowance.UserActed(at);
    // A request that is not the user's does not spend the click.
    EXPECT_FALSE(allowance.MayOpen(false, at));
    EXPECT_EQ(OpenAll(allowance, true, at), 1) << "click " << click;
  }
  // A click long past is no reason any more.
  allowance.UserActed(t0 + 10s);
  EXPECT_FALSE(allowance.MayOpen(true, t0 + 10s + PopupAllowance::kActionLasts + 1s));
}

TEST(PopupAllowance, TheMinuteSlides) {
  const Clock::time_point t0{};
  PopupAllowance allowance;
  EXPECT_EQ(OpenAll(allowance, false, t0, 10), 10);
  EXPECT_EQ(OpenAll(allowance, false, t0 + 30s), 10);
  // The first ten leave the minute at t0 + 60 s, the other ten at t0 + 90 s.
  EXPECT_EQ(OpenAll(allowance, false, t0 + 60s), 10);
  EXPECT_EQ(OpenAll(allowance, false, t0 + 89s), 0);
  EXPECT_EQ(OpenAll(allowance, false, t0 + 90s), 10);
}

}  // namespace
}  // namespace nimbrel
