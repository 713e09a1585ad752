// The resize rule: every control fitted to the visible client area.
#include "browser/layout.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

TEST(ResizeRule, MinimizedWindowChangesNothing) {
  EXPECT_FALSE(ResizeRule({true, 15360, 11000, 465, 1935}).has_value());
}

TEST(ResizeRule, FitsTheVisibleClientArea) {
  struct Case {
    WindowMeasures window;
    WindowLayout expect;
  };
  const Case cases[] = {
      // 1024 x 768 pixels: the banner keeps clear of the "Clear" label.
      {{false, 15360, 11520, 465, 1935}, {15360, 9555, 14895, 9480, 15360, 12165}},
      // Full HD: the banner is right-aligned at the window's edge.
      {{false, 28800, 15300, 465, 1935}, {28800, 13335, 28335, 22920, 28800, 12165}},
      // The designed restored size.
      {{false, 15240, 11115, 465, 1935}, {15240, 9150, 14775, 9360, 15240, 12165}},
      // Narrower than the banner: its left goes below zero, which the banner accepts.
      {{false, 1500, 3000, 465, 1935}, {1500, 1035, 1035, -4380, 1500, -435}},
      // Too short for the browser area and narrower than the status label's left edge: those
      // values are below zero, and the controls refuse them.
      {{false, 5000, 1000, 465, 1935}, {5000, -965, 4535, -880, 5000, 3065}},
  };
  for (const auto& c : cases) {
    const auto got = ResizeRule(c.window);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->browser_width, c.expect.browser_width) << c.window.client_width;
    EXPECT_EQ(got->browser_height, c.expect.browser_height) << c.window.client_height;
    EXPECT_EQ(got->progress_left, c.expect.progress_left);
    EXPECT_EQ(got->status_width, c.expect.status_width);
    EXPECT_EQ(got->strip_width, c.expect.strip_width);
    EXPECT_EQ(got->banner_left, c.expect.banner_left);
    // The page ends exactly at the bottom of the client area.
    EXPECT_EQ(kBrowserAreaTop + got->browser_height, c.window.client_height);
  }
}

TEST(ResizeRule, UsesTheControlsCurrentWidths) {
  const auto got = ResizeRule({false, 20000, 9000, 600, 1000});
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->progress_left, 19400);
  EXPECT_EQ(got->banner_left, kClearLabelLeft - kBannerGap - 1000);
}

}  // namespace
}  // namespace nimbrel
